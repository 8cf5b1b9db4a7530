#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavik {

// Everything the game shows of outside text goes through one of these, so
// what reaches a screen, a terminal or JSON is always well-formed UTF-8.

// Program names (and opcode texts) are stored as the bytes of the file. To
// show them they are read as UTF-8 when they are valid UTF-8, where a sequence
// cut short at the end by the 10-byte limit of a line that is no UTF-8 is
// dropped; otherwise as
// Windows-1251, the code page of the Russian texts the game grew up with.
// Returns UTF-8.
std::string DecodeName(std::string_view bytes);

// Paths and messages that may name one: valid UTF-8 is kept as it is, and
// every byte that is not part of it is shown as "\xHH" (upper-case hex), so
// a Windows-1251 or Latin-1 file name still reads back to its bytes.
std::string EscapeNonUtf8(std::string_view bytes);

// One step through UTF-8: how many bytes from s[i] on form a well-formed
// sequence (1 to 4; Complete is false when none does). When the bytes there
// start a sequence that the end of s cuts short, Length counts them and
// Complete is false; for a byte that can start no sequence Length is 0.
struct TUtf8Step {
  std::size_t Length;
  bool Complete;
};
TUtf8Step Utf8StepAt(std::string_view s, std::size_t i);

// Whether the bytes are well-formed UTF-8 throughout.
bool IsUtf8(std::string_view bytes);

// The code point of the complete UTF-8 sequence of length bytes at s[i]
// (as Utf8StepAt found it).
char32_t CodePointAt(std::string_view s, std::size_t i, std::size_t length);

// The characters that text output never shows as they are, because a
// terminal acts on them or they change how the text around them reads: the
// C0 controls and DEL, the C1 controls (U+0080 to U+009F), the bidi controls
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and the line
// and paragraph separators U+2028 and U+2029. Text output escapes them, a
// disassembled source quotes them, and an author's name holds none of them.
bool IsControlCharacter(char32_t c);

// Whether the bytes are well-formed UTF-8 with no control character (as
// IsControlCharacter counts them): text that shows as it is, on one line.
bool IsPrintableText(std::string_view bytes);

// Reads a program's name from its file's first line, one byte at a time
// (without the line end). A leading UTF-8 byte-order mark is no part of the
// name. When the whole line is UTF-8, the name is its first 10 characters
// (code points), as an editor that writes UTF-8 counts them; otherwise it is
// the first 10 bytes, as Windows-1251 counts them. Only the line's first 43
// bytes are kept, whatever its length.
class TNameReader {
 public:
  // False once the rest of the line cannot change the name (it is no UTF-8,
  // so its first 10 bytes are the name).
  bool Feed(char ch);
  std::string_view Name() const;

 private:
  static constexpr std::size_t kMark = 3;  // the byte-order mark EF BB BF
  char Kept[kMark + 4 * 10];
  std::size_t KeptLength = 0;
  char Pending[4];  // a UTF-8 sequence begun and not yet complete
  std::size_t PendingLength = 0;
  bool Utf8 = true;
};

// The name that the first line `line` gives, as TNameReader reads it.
std::string ProgramNameOf(std::string_view line);

}  // namespace tavik
