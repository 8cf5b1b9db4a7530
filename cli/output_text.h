#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tavik::cli {

using Json = nlohmann::ordered_json;

// What the tool prints goes through these, so no input can break its output:
// bytes that are no UTF-8 (a path, a message naming one) are escaped as
// "\xHH", and on a terminal so is every control character but the line feed
// (IsControlCharacter: C0 and C1 controls, DEL, bidi controls, the line and
// paragraph separators; "\xHH" below U+0080, "\uHHHH" above), so that a
// program named with an escape sequence cannot recolour the terminal, nor one
// with a right-to-left override turn a row around.
// Names are decoded before they get here (DecodeName), paths are not.

// For text output: the whole of what goes to standard output or error.
std::string TerminalText(std::string_view bytes);

// For a name, an author or a path within a line of text output: as
// TerminalText, and line feeds escaped too, so that none can start a line of
// its own (a forged row of a table). Every name, author and path printed as
// text goes through here; the output's own line ends are left to
// TerminalText. Column widths are taken of what this returns.
std::string InlineText(std::string_view bytes);

// The columns a UTF-8 text takes on a terminal: one per character.
std::size_t DisplayWidth(std::string_view utf8);

// text (UTF-8), padded with blanks on the right to width columns.
std::string PadRight(std::string_view text, std::size_t width);

// A path (or any other outside bytes) for a JSON string.
std::string JsonText(std::string_view bytes);

// A JSON document as the tool prints it: indented by 2, with a line end.
// Every string has been through JsonText or DecodeName; should one slip
// through, its bad bytes are replaced rather than the run aborted.
std::string Dump(const Json& document);

// The same on one line, for JSON Lines.
std::string DumpLine(const Json& document);

}  // namespace tavik::cli
