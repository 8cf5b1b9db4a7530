// Any bytes at all, read as a program file and as a settings file, and each
// line of them parsed as an instruction. Reading must never fail on content,
// and what it reads must be what the game's line, instruction and number rules
// make of the bytes. Those rules are written out a second time below, as
// plainly as possible (whole strings instead of the readers' one character at
// a time, chunked files), and the two must agree on every field.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"
#include "core/name_text.h"
#include "core/records.h"
#include "files/file_error.h"
#include "files/instruction_parser.h"
#include "files/number_reader.h"
#include "files/program_loader.h"
#include "files/settings_loader.h"
#include "scratch_file.h"

namespace tavik {
namespace {

// The text of some bytes for a message: printable ASCII as it is, the rest as \xNN.
std::string Shown(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 32 && byte < 127 && byte != '\\') {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "program_loader_fuzzer: %s\n", what.c_str());
  std::abort();
}

// ---- The rules, a second time ----------------------------------------------

// The lines of a file: a line feed ends a line; a carriage return is dropped
// wherever it stands; a byte 26 cuts its line (the rest of it, up to its line
// feed, is skipped) and, where a line would begin, ends the file; a line feed
// at the very end begins no further line.
std::vector<std::string> Lines(std::string_view file) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < file.size() && file[i] != 26) {
    std::string line;
    bool cut = false;
    for (; i < file.size() && file[i] != '\n'; ++i) {
      if (file[i] == 26) cut = true;
      if (!cut && file[i] != '\r') line += file[i];
    }
    if (i < file.size()) ++i;  // the line feed
    lines.push_back(std::move(line));
  }
  return lines;
}

// The number reading rule on a whole text.
std::uint32_t Number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool minus = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) minus = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  const std::uint32_t base = hex ? 16 : 10;
  const std::uint32_t limit = hex ? 0x0FFFFFFFu : 214748364u;
  std::uint32_t accumulator = 0;
  bool anyDigit = false;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    int digit = -1;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (hex && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    else if (hex && ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    if (digit < 0 || accumulator > limit) return accumulator;  // stopped early: no sign
    accumulator = accumulator * base + static_cast<std::uint32_t>(digit);
    anyDigit = true;
  }
  return anyDigit && minus ? 0u - accumulator : accumulator;
}

// An operand's value: a leading "-" negates what the rule reads from the rest.
std::uint32_t Operand(std::string_view text) {
  if (!text.empty() && text[0] == '-') return 0u - Number(text.substr(1));
  return Number(text);
}

struct TExpected {
  std::string Op;
  std::int8_t A = 0, B = 0;
  bool AIsReg = false, BIsReg = false;
};

// An instruction line: columns 1-3 the opcode as written, column 4 skipped,
// then "[#|$]first[,[#]second]".
TExpected Instruction(std::string_view line) {
  TExpected e;
  e.Op = std::string(line.substr(0, 3));
  std::string_view rest = line.size() > 4 ? line.substr(4) : std::string_view();
  std::uint32_t a = 0, b = 0;
  if (!rest.empty()) {
    if (rest[0] == '#') e.AIsReg = true;
    if (rest[0] == '#' || rest[0] == '$') rest.remove_prefix(1);
    const std::size_t comma = rest.find(',');
    a = Operand(rest.substr(0, comma));
    if (comma != std::string_view::npos) {
      std::string_view second = rest.substr(comma + 1);
      if (!second.empty() && second[0] == '#') {
        e.BIsReg = true;
        second.remove_prefix(1);
      }
      b = Operand(second);
    }
  }
  e.A = static_cast<std::int8_t>(a & 0xFF);
  e.B = static_cast<std::int8_t>(b & 0xFF);
  return e;
}

// How a name is shown: its bytes as UTF-8 when they are well-formed UTF-8;
// when the name fills all 10 bytes, a sequence the limit cut short at its end
// is dropped first; any other name is Windows-1251, one character per byte.
// Returns the number of characters of a well-formed text, or -1.
int Utf8Characters(std::string_view text) {
  int characters = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The well-formed sequences: the length for each lead byte and the range
    // of the byte after it; every later byte is 80..BF.
    std::size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, lo = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
    else if (lead == 0xED) length = 3, hi = 0x9F;
    else if (lead >= 0xEE && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, lo = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, hi = 0x8F;
    else return -1;
    if (i + length > text.size()) return -1;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? next < lo || next > hi : next < 0x80 || next > 0xBF) return -1;
    }
    i += length;
    ++characters;
  }
  return characters;
}

// Whether `tail` (1 to 3 bytes) is the start of a well-formed sequence that
// needs more bytes than it has.
bool CutSequence(std::string_view tail) {
  for (const char next : {'\x80', '\xBF', '\x90', '\xA0', '\x8F', '\x9F'}) {
    std::string longer(tail);
    while (longer.size() < 4) {
      longer += next;
      if (Utf8Characters(longer) == 1) return true;
    }
  }
  return false;
}

// ---- Checks ----------------------------------------------------------------

// The opcode text is at most 3 bytes and its decoded form is the one its text
// decodes to, so a machine runs exactly what the file says. `where` names the
// instruction in a message; it is called only when a check fails.
template <class Where>
void CheckDecoded(const TInstruction& got, Where&& where) {
  const std::string_view text = got.Op.View();
  if (text.size() > 3) Fail(where() + ": opcode text of " + std::to_string(text.size()) + " bytes");
  if (got.Op.Empty() != text.empty()) Fail(where() + ": Empty() disagrees with the text");
  if (got.Op.Opcode() != DecodeOpcode(text)) {
    Fail(where() + ": opcode \"" + Shown(text) + "\" carries decoded form " +
         std::to_string(static_cast<int>(got.Op.Opcode())) + ", DecodeOpcode gives " +
         std::to_string(static_cast<int>(DecodeOpcode(text))));
  }
  if (got.Op.Opcode() != TOpcode::None && OpcodeName(got.Op.Opcode()) != text)
    Fail(where() + ": decoded to an opcode whose name is not the text");
}

template <class Where>
void CheckInstruction(const TInstruction& got, const TExpected& want, Where&& where) {
  CheckDecoded(got, where);
  if (got.Op.View() != want.Op || got.A != want.A || got.B != want.B ||
      got.AIsReg != want.AIsReg || got.BIsReg != want.BIsReg) {
    auto fields = [](std::string_view op, int a, int b, int ar, int br) {
      return "op \"" + Shown(op) + "\" a " + std::to_string(a) + " b " + std::to_string(b) +
             " a_is_reg " + std::to_string(ar) + " b_is_reg " + std::to_string(br);
    };
    Fail(where() + ": read " + fields(got.Op.View(), got.A, got.B, got.AIsReg, got.BIsReg) +
         ", expected " + fields(want.Op, want.A, want.B, want.AIsReg, want.BIsReg));
  }
}

// What DecodeName makes of a name: always well-formed UTF-8 (it goes into
// JSON), and the name's bytes as the rule above says.
void CheckShownName(std::string_view name) {
  const std::string shown = DecodeName(name);
  const auto fail = [&](const std::string& what) {
    Fail("DecodeName(\"" + Shown(name) + "\") gives \"" + Shown(shown) + "\": " + what);
  };
  const int characters = Utf8Characters(shown);
  if (characters < 0) fail("not well-formed UTF-8");
  if (Utf8Characters(name) >= 0) {
    if (shown != name) fail("a well-formed name must be shown as it is");
    return;
  }
  if (name.size() == 10) {
    for (std::size_t cut = 1; cut <= 3; ++cut) {
      const std::string_view kept = name.substr(0, 10 - cut);
      if (Utf8Characters(kept) >= 0 && CutSequence(name.substr(10 - cut))) {
        if (shown != kept) fail("a sequence cut by the limit must be dropped, the rest kept");
        return;
      }
    }
  }
  // Windows-1251: one character per byte, ASCII as it is, C0..FF the
  // Cyrillic letters U+0410..U+044F.
  if (characters != static_cast<int>(name.size())) fail("not one character per byte");
  std::size_t at = 0;
  for (const char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    const auto lead = static_cast<unsigned char>(shown[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (byte < 0x80 && shown[at] != ch) fail("an ASCII byte changed");
    if (byte >= 0xC0) {
      const unsigned letter = 0x410u + (byte - 0xC0u);
      const std::string expected{static_cast<char>(0xC0 | (letter >> 6)),
                                 static_cast<char>(0x80 | (letter & 0x3F))};
      if (shown.compare(at, length, expected) != 0) fail("a Cyrillic letter is wrong");
    }
    at += length;
  }
}

// The name a first line gives: without a leading byte-order mark, its first
// 10 characters when the whole line is UTF-8, else its first 10 bytes.
std::string ExpectedName(std::string_view line) {
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  if (Utf8Characters(line) < 0) return std::string(line.substr(0, 10));
  std::size_t end = 0;
  for (int n = 0; n < 10 && end < line.size(); ++n) {
    ++end;
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(line.substr(0, end));
}

// A program record read from a file whose lines are `lines`: the name, the
// count of instruction lines and every entry. `n` is what the reader returned,
// or -1 when it returns nothing (LoadProgram).
void CheckProgram(const TProgram& p, int n, const std::vector<std::string>& lines,
                  const std::string& where) {
  const std::string name = lines.empty() ? std::string() : ExpectedName(lines[0]);
  const int count = lines.empty() ? 0 : static_cast<int>(std::min<std::size_t>(lines.size() - 1, 100));

  if (p.Name.Length > kNameBytes) Fail(where + ": name of " + std::to_string(p.Name.Length) + " bytes");
  if (p.Name.View() != name)
    Fail(where + ": name \"" + Shown(p.Name.View()) + "\", expected \"" + Shown(name) + "\"");
  CheckShownName(p.Name.View());
  if (n >= 0 && n != count)
    Fail(where + ": " + std::to_string(n) + " instructions read, expected " + std::to_string(count));
  for (int j = 1; j <= 100; ++j) {
    const auto entry = [&] { return where + ", entry " + std::to_string(j); };
    if (j <= count) {
      const std::string& line = lines[static_cast<std::size_t>(j)];
      CheckInstruction(p.Code[j], Instruction(line),
                       [&] { return entry() + " (line \"" + Shown(line) + "\")"; });
    } else {
      CheckDecoded(p.Code[j], entry);
      if (!p.Code[j].Op.Empty()) Fail(entry() + ": past the last line but not empty");
    }
  }
}

// A record whose every entry holds an instruction, so that an entry the
// reader forgets to empty shows.
void FillWithMoves(TProgram& p) {
  TInstruction move{};
  move.Op.Assign("mov");
  for (TInstruction& entry : p.Code) entry = move;
  p.Name.Assign("0123456789");
}

// The game state the loader fills, kept for the whole run: slots 1..30 are
// filled in turn, then it starts over from slot 1. Nothing checked depends on
// what an earlier input left in it.
TGameState& Game() {
  static const std::unique_ptr<TGameState> S = [] {
    auto state = std::make_unique<TGameState>();
    ApplyStartupDefaults(*state);
    return state;
  }();
  return *S;
}

void CheckLoader(std::string_view bytes, const std::vector<std::string>& lines,
                 TScratchFile& scratch) {
  const std::string& path = scratch.Write(bytes);
  try {
    // The file as it is.
    TProgram read{};
    FillWithMoves(read);
    const int n = ReadProgramFile(path, read);
    CheckProgram(read, n, lines, "ReadProgramFile");

    // Into the next slot of a game, as accept loads it.
    TGameState& S = Game();
    if (S.ProgramCount == kMaxPrograms) S.ProgramCount = 0;
    const int k = S.ProgramCount + 1;
    FillWithMoves(S.Programs[k]);
    S.LiveCount[k] = 7;
    LoadProgram(S, path);
    const std::string slot = "LoadProgram, slot " + std::to_string(k);
    if (S.ProgramCount != k) Fail(slot + ": ProgramCount is " + std::to_string(S.ProgramCount));
    CheckProgram(S.Programs[k], -1, lines, slot);
    if (S.Programs[k].Color != S.Palette[k]) Fail(slot + ": colour is not the slot's palette colour");
    if (S.LiveCount[k] != 0) Fail(slot + ": live count " + std::to_string(S.LiveCount[k]));

    // The same bytes as a settings file, over delays that no line has set.
    for (std::size_t i = 0; i < sizeof S.OpcodeDelay.Items; ++i)
      S.OpcodeDelay.Items[i] = static_cast<std::uint8_t>(0xA0 + i);
    TOpcodeDelays want = S.OpcodeDelay;
    for (const std::string& line : lines) {
      const TOpcode key = line.size() >= 3 ? DecodeOpcode(std::string_view(line).substr(0, 3))
                                           : TOpcode::None;
      if (key == TOpcode::None) continue;
      want[key] = static_cast<std::uint8_t>(
          Number(line.size() > 4 ? std::string_view(line).substr(4) : std::string_view()) & 0xFF);
    }
    LoadSettings(S, path);
    for (std::size_t i = 0; i < sizeof want.Items; ++i) {
      if (S.OpcodeDelay.Items[i] != want.Items[i]) {
        Fail("LoadSettings: delay of \"" +
             std::string(OpcodeName(static_cast<TOpcode>(i))) + "\" is " +
             std::to_string(S.OpcodeDelay.Items[i]) + ", expected " + std::to_string(want.Items[i]));
      }
    }
  } catch (const TFileError& error) {
    Fail(std::string("a file error on content: ") + error.what());
  }
}

// The readers take the file in 64 KiB chunks. A long name line in front of
// the bytes puts a chunk boundary inside them, at an offset the bytes choose
// (their second byte), so that line ends, carriage returns and byte 26 meet
// the boundary too. Reading 64 KiB costs far more than the rest of an input,
// so only the inputs whose first byte is a multiple of 16 are read this way.
void CheckAcrossChunks(std::string_view bytes, const std::vector<std::string>& lines,
                       TScratchFile& scratch) {
  constexpr std::size_t kChunk = 1 << 16;
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) % 16 != 0) return;
  const std::size_t offset = static_cast<unsigned char>(bytes[1]) % (bytes.size() + 1);
  std::string file(kChunk - offset - 1, 'n');
  file += '\n';
  file += bytes;
  // The filler is a line of its own: the name, and the bytes' lines follow it.
  std::vector<std::string> fileLines{std::string(10, 'n')};
  fileLines.insert(fileLines.end(), lines.begin(), lines.end());
  const std::string& path = scratch.Write(file);
  try {
    TProgram read{};
    FillWithMoves(read);
    const int n = ReadProgramFile(path, read);
    CheckProgram(read, n, fileLines,
                 "ReadProgramFile across a chunk boundary at byte " + std::to_string(offset));
  } catch (const TFileError& error) {
    Fail(std::string("a file error on content: ") + error.what());
  }
}

// Every piece of the bytes between line feeds, handed to ParseInstruction as
// one line, and to the number reading rule as one text: carriage returns,
// byte 26 and anything else included.
void CheckParser(std::string_view bytes) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = bytes.find('\n', start);
    const std::string_view line = bytes.substr(start, end == std::string_view::npos ? end : end - start);
    TInstruction got{};  // every field set, so that one the parser forgets shows
    got.Op.Assign("kll");
    got.A = 99;
    got.B = -99;
    got.AIsReg = got.BIsReg = 1;
    ParseInstruction(line, got);
    CheckInstruction(got, Instruction(line),
                     [&] { return "ParseInstruction(\"" + Shown(line) + "\")"; });
    CheckShownName(ExpectedName(line));  // as the name it would be on line 1
    if (ReadNumber(line) != Number(line)) {
      Fail("ReadNumber(\"" + Shown(line) + "\") is " + std::to_string(ReadNumber(line)) +
           ", expected " + std::to_string(Number(line)));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

}  // namespace
}  // namespace tavik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavik::TScratchFile scratch;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = tavik::Lines(bytes);
  tavik::CheckParser(bytes);
  tavik::CheckLoader(bytes, lines, scratch);
  tavik::CheckAcrossChunks(bytes, lines, scratch);
  return 0;
}

// libFuzzer's own mutations change an input a few bytes at a time and, left
// alone, never reach what strains a reader: lines of many kilobytes, files
// of more than 100 lines, a line end on the 64 KiB boundary. One mutation in
// four repeats a piece of the input instead: a whole line or a short run of
// bytes, mostly a few times, sometimes enough to fill tens of kilobytes.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  std::minstd_rand random(seed);
  if (size == 0 || size >= maxSize || random() % 4 != 0) return LLVMFuzzerMutate(data, size, maxSize);
  std::size_t start = random() % size, end;
  if (random() % 2 == 0) {
    while (start > 0 && data[start - 1] != '\n') --start;
    end = start;
    while (end < size && data[end++] != '\n') {
    }
  } else {
    end = start + 1 + random() % std::min<std::size_t>(size - start, 16);
  }
  const std::vector<std::uint8_t> piece(data + start, data + end);
  const std::size_t room = (maxSize - size) / piece.size();
  // Mostly a few copies, which keeps inputs quick to check; now and then
  // enough to pass a chunk.
  const std::size_t wanted = random() % 16 != 0 ? 1 + random() % 150 : 1 + random() % (70000 / piece.size() + 1);
  const std::size_t copies = std::min(room, wanted);
  if (copies == 0) return LLVMFuzzerMutate(data, size, maxSize);
  std::memmove(data + end + copies * piece.size(), data + end, size - end);
  for (std::size_t c = 0; c < copies; ++c) std::memcpy(data + end + c * piece.size(), piece.data(), piece.size());
  return size + copies * piece.size();
}
