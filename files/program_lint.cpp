#include "files/program_lint.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "core/instruction_facts.h"
#include "core/name_text.h"
#include "files/instruction_parser.h"
#include "files/line_reader.h"
#include "files/number_reader.h"
#include "files/program_loader.h"

namespace tavik {

namespace {

constexpr int kEntries = kCodeEntries;


bool IsBlank(char ch) { return ch == ' '; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Whether two readings of a line make the machine do the same: the same
// opcode, and the same operands where the instruction uses them.
bool SameEffect(const TInstruction& x, const TInstruction& y) {
  if (x.Op.View() != y.Op.View()) return false;
  const TOpcode op = x.Op.Opcode();
  if (op == TOpcode::None) return true;
  const TOperandUse use = OperandsOf(op);
  return (!use.A || (x.A == y.A && x.AIsReg == y.AIsReg)) && (!use.B || (x.B == y.B && x.BIsReg == y.BIsReg));
}

// A character in column 4 that reads as part of an operand where a blank
// was surely meant, and is lost there.
bool LooksLikeOperand(char ch) { return std::string_view("0123456789#$-+").find(ch) != std::string_view::npos; }

// How a crt slice runs in the new machine, which starts at entry 1 of its
// copy: whether it can run past the copy's last entry without a jump, into
// the entries its cell held before. slice[j - 1] is the copy's entry j.
bool SliceRunsOffEnd(const std::vector<const TInstruction*>& slice) {
  const auto at = [&](int j) -> const TInstruction& { return *slice[static_cast<std::size_t>(j - 1)]; };
  // A jump out of the copy, or through a register, is no fall through.
  return Reach(static_cast<int>(slice.size()), at, {1}).PastEnd;
}

}  // namespace

std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  if (text.size() <= kShown) return "'" + EscapeNonUtf8(text) + "'";
  std::size_t cut = kShown - 8;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "'" + EscapeNonUtf8(text.substr(0, cut)) + "...' (" + std::to_string(text.size()) + " bytes)";
}

TReading WatchNumber(std::string_view text, bool operand) {
  TReading r;
  const bool negate = operand && !text.empty() && text.front() == '-';
  const std::size_t from = negate ? 1 : 0;
  TNumberReader number;
  std::size_t i = from;
  for (; i < text.size(); ++i) {
    number.Feed(text[i]);
    if (number.Settled()) break;
  }
  r.Stop = i;
  const std::string_view read = text.substr(from, i - from);
  r.AnyDigit = read.find_first_of("0123456789abcdefABCDEF") != std::string_view::npos;
  const std::uint32_t value = number.Finish();
  r.Value = negate ? 0u - value : value;
  const std::string_view afterBlanks = TrimBlanks(text.substr(from));
  r.MinusDropped = i < text.size() && !afterBlanks.empty() && afterBlanks.front() == '-';
  r.TooLong = i < text.size() && text[i] >= '0' && text[i] <= '9' && r.AnyDigit;
  return r;
}

namespace {

// One operand of a line as written: its text (after "#" or "$") and where
// that text begins.
struct TOperandText {
  std::string_view Text;
  int Column = 0;  // of the text's first character
  bool Present = false;
  bool Register = false;
  bool Dollar = false;
};

class TLineLint {
 public:
  // program is the whole program read, for what the line means in it; null
  // for a fix being tried, whose reading alone is checked and which is
  // offered no fix of its own.
  TLineLint(std::vector<TLintWarning>& out, int entry, std::string_view line, const TInstruction& read,
            const TProgram* program, int instructions)
      : Out(out), Entry(entry), Line(line), Read(read), Program(program), Instructions(instructions) {}

  void Check() {
    const int instructions = Instructions;
    const TOpcode op = Read.Op.Opcode();
    if (op == TOpcode::None) return Stall();
    Separator();
    SplitOperands();
    const TOperandUse use = OperandsOf(op);
    const std::string name(OpcodeName(op));
    if (!use.A && First.Present && !TrimBlanks(RestText()).empty())
      Warn(5, "ignored-operand", name + " takes no operands: " + Quoted(RestText()) + " is ignored");
    if (use.A) Operand(First, true, name);
    if (!use.B && Second.Present) {
      Warn(Second.Column - 1, "ignored-operand",
           name + " takes one operand: " + Quoted(Line.substr(static_cast<std::size_t>(Second.Column - 2))) +
               " is ignored");
    }
    if (use.B && !MissingComma) Operand(Second, false, name);
    if (Program != nullptr) Meaning(op, instructions);
  }

 private:
  void Warn(int column, const char* code, std::string message) {
    Out.push_back({Entry, Entry + 1, column, code, std::move(message), {}});
  }

  // A warning that offers fix when it holds.
  void WarnWithFix(int column, const char* code, std::string message, std::string fix) {
    if (!FixHolds(code, fix)) return Warn(column, code, std::move(message));
    message += " (write " + Quoted(fix) + ")";
    Out.push_back({Entry, Entry + 1, column, code, std::move(message), std::move(fix)});
  }

  // How the game reads fix must differ from how it reads the line, and the
  // fix must draw fewer warnings of this code and no more of any other about
  // its reading: a fix that turned "jmp:-1" (read as jmp -1, as meant) into
  // "jmp :-1" (read as jmp 0) fails here.
  bool FixHolds(const std::string& code, const std::string& fix) const {
    if (Program == nullptr) return false;
    TInstruction fixed{};
    ParseInstruction(fix, fixed);
    if (SameEffect(fixed, Read)) return false;
    const std::map<std::string, int> before = ReadingCodes(Line, Read), after = ReadingCodes(fix, fixed);
    auto count = [](const std::map<std::string, int>& codes, const std::string& c) {
      const auto it = codes.find(c);
      return it == codes.end() ? 0 : it->second;
    };
    if (count(after, code) >= count(before, code)) return false;
    for (const auto& [c, n] : after)
      if (n > count(before, c)) return false;
    return true;
  }

  // The warnings about how line is read, by code.
  std::map<std::string, int> ReadingCodes(std::string_view line, const TInstruction& read) const {
    std::vector<TLintWarning> found;
    TLineLint(found, Entry, line, read, nullptr, Instructions).Check();
    std::map<std::string, int> codes;
    for (const TLintWarning& w : found) ++codes[w.Code];
    return codes;
  }

  // An entry that is no instruction: the machine stops there for good.
  void Stall() {
    const std::string_view op = Read.Op.View();
    if (op.empty()) return Warn(1, "empty-entry", "empty line: no instruction, a machine stops here for good");
    std::string lower(op);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string shown = Quoted(op);
    if (DecodeOpcode(lower) != TOpcode::None)
      return Warn(1, "upper-case", shown + " is no instruction (instructions are lower case): a machine stops here");
    if (op.front() == ' ' || op.front() == '\t')
      return Warn(1, "indented",
                  "the opcode must start in column 1: " + shown + " is no instruction, a machine stops here");
    if (op.front() == ';' || op.front() == '/' || op.front() == '#')
      return Warn(1, "comment",
                  "there are no comments: the line is read as the opcode " + shown +
                      ", which is no instruction, and a machine stops here");
    Warn(1, "unknown-opcode", shown + " is no instruction: a machine stops here");
  }

  // Column 4 is skipped whatever it holds. Only a character that an operand
  // would begin with is lost there, and only when keeping it would change
  // what the line does: "jmp:-1", "set,2,5" and "jmp--1" (a sign doubled)
  // read as written.
  void Separator() {
    if (Line.size() < 4 || !LooksLikeOperand(Line[3])) return;
    if (Line.size() > 4 && Doubled(Line[3], Line[4])) return;
    std::string fix = std::string(Line.substr(0, 3)) + " " + std::string(Line.substr(3));
    TInstruction kept{};
    ParseInstruction(fix, kept);
    if (SameEffect(kept, Read)) return;
    WarnWithFix(4, "separator",
                "column 4 is the separator and is skipped whatever it holds: " + Quoted(Line.substr(3, 1)) + " is lost",
                std::move(fix));
  }

  // Two characters of the same kind, of which the second does the work.
  static bool Doubled(char a, char b) {
    auto kind = [](char ch) { return ch == '-' || ch == '+' ? '-' : ch; };
    return (kind(a) == '-' || a == '#' || a == '$') && kind(a) == kind(b);
  }

  std::string_view RestText() const { return Line.size() > 4 ? Line.substr(4) : std::string_view(); }

  void SplitOperands() {
    std::string_view rest = RestText();
    if (rest.empty()) return;
    int column = 5;
    First.Present = true;
    if (rest.front() == '#' || rest.front() == '$') {
      First.Register = rest.front() == '#';
      First.Dollar = rest.front() == '$';
      rest.remove_prefix(1);
      ++column;
    }
    const std::size_t comma = rest.find(',');
    First.Text = rest.substr(0, comma);
    First.Column = column;
    if (comma == std::string_view::npos) return;
    Second.Present = true;
    Second.Column = column + static_cast<int>(comma) + 1;
    Second.Text = rest.substr(comma + 1);
    if (!Second.Text.empty() && Second.Text.front() == '#') {
      Second.Register = true;
      Second.Text.remove_prefix(1);
      ++Second.Column;
    }
  }

  // How one operand's text is read.
  void Operand(const TOperandText& o, bool first, const std::string& name) {
    const char* which = first ? "the first operand" : "the second operand";
    if (!o.Present || TrimBlanks(o.Text).empty()) {
      if (o.Register) return;  // "#" alone: register 0, reported with the registers
      const int column = o.Present ? o.Column : static_cast<int>(Line.size()) + 1;
      return Warn(column, "missing-operand", name + " takes " + (OperandsOf(Read.Op.Opcode()).B ? "two operands" : "an operand") +
                                                 ": " + which + " is missing and is read as 0");
    }
    const TReading r = WatchNumber(o.Text, true);
    const int stopColumn = o.Column + static_cast<int>(r.Stop);
    if (r.Stop == o.Text.size() && !r.AnyDigit)
      return Warn(o.Column, "not-a-number", Quoted(o.Text) + " is no number: " + which + " is read as 0");
    if (r.Stop < o.Text.size()) {
      const std::string_view left = o.Text.substr(r.Stop);
      const std::string_view leftAfterBlanks = TrimBlanks(left);
      const char stop = o.Text[r.Stop];
      if (!r.AnyDigit) {
        if (stop == '\t')
          Warn(stopColumn, "tab",
               "a tab is no blank: reading stops at it, and " + std::string(which) + " is read as 0 (use blanks)");
        else if (stop == '#')
          WarnWithFix(stopColumn, "late-hash",
                      "'#' names a register only right after the separator or the comma: " + std::string(which) +
                          " is read as the number 0",
                      std::string(Line.substr(0, static_cast<std::size_t>(o.Column - 1))) +
                          std::string(Line.substr(static_cast<std::size_t>(stopColumn - 1))));
        else
          Warn(stopColumn, "not-a-number", Quoted(o.Text) + " is no number: " + which + " is read as 0");
        return;
      }
      if (r.TooLong) {
        Warn(o.Column, "number-too-long",
             Quoted(o.Text) + " is too long a number: reading stops before the digit " + Quoted(left.substr(0, 1)) +
                 " and " + which + " is read as " + std::to_string(static_cast<std::int8_t>(r.Value & 0xFF)));
        return;
      }
      const bool looksLikeOperand = !leftAfterBlanks.empty() &&
                                    std::string_view("0123456789#-+$").find(leftAfterBlanks.front()) != std::string_view::npos;
      if (first && !Second.Present && looksLikeOperand && OperandsOf(Read.Op.Opcode()).B) {
        MissingComma = true;
        WarnWithFix(stopColumn, "missing-comma", "no comma between the operands; the second operand is read as 0",
                    std::string(Line.substr(0, static_cast<std::size_t>(stopColumn - 1))) + "," +
                        std::string(leftAfterBlanks));
      } else if (!leftAfterBlanks.empty()) {
        Warn(stopColumn, "trailing-text",
             Quoted(left) + " after the number is ignored (there are no comments)" +
                 (r.MinusDropped ? ", and so is the minus sign before it: " + std::string(which) + " is read as " +
                                       std::to_string(static_cast<std::int8_t>(r.Value & 0xFF))
                                 : std::string()));
        return;
      } else if (r.MinusDropped) {
        Warn(stopColumn, "dropped-minus",
             "the blank after the number stops reading, and the minus sign before it is dropped: " +
                 std::string(which) + " is read as " + std::to_string(static_cast<std::int8_t>(r.Value & 0xFF)));
        return;
      }
    }
    if (first && o.Dollar) {
      const std::uint32_t hex = ReadNumber("$" + std::string(TrimBlanks(o.Text)));
      if (hex != r.Value)
        Warn(o.Column - 1, "dollar-decimal",
             "'$' before the first operand is dropped and the number is read as decimal " +
                 std::to_string(r.Value) + " (write x" + std::string(TrimBlanks(o.Text)) + " for hexadecimal)");
    }
    if (o.Register) return;  // its range is checked with the registers
    const auto value = static_cast<std::int32_t>(r.Value);
    if (value < -128 || value > 127)
      Warn(o.Column, "byte-range",
           std::to_string(value) + " is outside -128..127 and is read as " +
               std::to_string(static_cast<std::int8_t>(r.Value & 0xFF)));
  }

  // What the instruction does with what was read.
  void Meaning(TOpcode op, int instructions) {
    const int a = Read.A, b = Read.B;
    auto registerRange = [&](int column, int n, const char* what) {
      Warn(column, "register-range", "there is no register " + std::to_string(n) + " (they are 1 to 12): " + what);
    };
    const TOperandUse use = OperandsOf(op);
    if (!use.A) return RunsOffEnd(op, instructions);
    if (Read.AIsReg && (a < 1 || a > 12) && First.Present)
      registerRange(First.Column - 1, a, WritesRegisterA(op) ? "nothing is written" : "it reads as 0");
    else if (!Read.AIsReg && WritesRegisterA(op) && (a < 1 || a > 12) && First.Present && !TrimBlanks(First.Text).empty())
      registerRange(First.Column, a, "nothing is written");
    if (Read.BIsReg && (b < 1 || b > 12) && use.B) registerRange(Second.Column - 1, b, "it reads as 0");

    if (op == TOpcode::trn && !Read.AIsReg && a != 0 && a != 1 && First.Present && !TrimBlanks(First.Text).empty())
      Warn(First.Column, "no-turn",
           "trn turns only by 1 (clockwise) or 0 (anticlockwise): " + std::to_string(a) + " leaves the direction as it is");

    if (op == TOpcode::jmp && !Read.AIsReg) {
      const int target = Entry + a;
      const int column = First.Present ? First.Column : 1;
      if (a == 0 && First.Present && !TrimBlanks(First.Text).empty())
        Warn(column, "jump-to-self", "jmp 0 jumps to itself: the machine does nothing else, for ever");
      else if (target < 1 || target > kEntries)
        Warn(column, "jump-outside",
             "jumps to entry " + std::to_string(target) + ", outside 1..100: a machine stops there for good");
      else if (target > instructions)
        Warn(column, "jump-past-end",
             "jumps to entry " + std::to_string(target) + ", past the last instruction (entry " +
                 std::to_string(instructions) + "): a machine stops there for good");
    }
    if (op == TOpcode::crt && !Read.AIsReg && !Read.BIsReg && b >= a && CrtSlice(Entry, a, b).Count() != b - a + 1)
      Warn(First.Present ? First.Column : 1, "crt-outside",
           "the slice, entries " + std::to_string(Entry + a) + ".." + std::to_string(Entry + b) +
               ", reaches outside 1..100 or past 100 entries: that part is not copied");
    if (op == TOpcode::crt && !Read.AIsReg && !Read.BIsReg) Slice();

    RunsOffEnd(op, instructions);
  }

  // Where the machine goes next: past the last instruction it finds empty
  // entries and stops.
  void RunsOffEnd(TOpcode op, int instructions) {
    const bool jumps = op == TOpcode::jmp;
    const int furthest = FurthestNext(op, Entry);
    if (!jumps && furthest > instructions)
      Warn(1, "runs-off-end",
           "after this entry a machine " + std::string(op == TOpcode::cmp ? "can run" : "runs") +
               " past the last instruction into an empty entry, and stops there for good (end with a jmp)");
  }

  // A literal slice copied to the new machine's entries 1 on: the new
  // machine must not run past the copy into whatever its cell held.
  void Slice() {
    const TCrtSlice s = CrtSlice(Entry, Read.A, Read.B);
    if (s.Empty() || s.Low != Read.A) return;  // nothing copied, or entry 1 is no part of it
    std::vector<const TInstruction*> slice;
    for (int k = s.Low; k <= s.High; ++k) slice.push_back(&Program->Code[Entry + k]);
    if (slice.size() == static_cast<std::size_t>(kEntries) || !SliceRunsOffEnd(slice)) return;
    Warn(First.Present ? First.Column : 1, "slice-runs-off-end",
         "the new machine runs its copy of entries " + std::to_string(Entry + s.Low) + ".." +
             std::to_string(Entry + s.High) +
             " from entry 1 past its end, into whatever its cell held: end every slice with a jump");
  }

  std::vector<TLintWarning>& Out;
  int Entry;
  std::string_view Line;
  const TInstruction& Read;
  const TProgram* Program;
  int Instructions;
  TOperandText First, Second;
  bool MissingComma = false;
};

}  // namespace

TProgramText ReadProgramText(const std::string& path) {
  TProgramText text;
  TLineReader file(path);
  RefuseHugeProgramFile(file, path);
  auto keep = [](std::string& line) { return [&line](char ch) { line += ch; }; };
  if (!file.AtEnd()) file.ReadLine(keep(text.Name));
  while (!file.AtEnd()) {
    if (text.Lines.size() == kEntries) {
      text.MoreLines = true;
      break;
    }
    text.Lines.emplace_back();
    file.ReadLine(keep(text.Lines.back()));
  }
  return text;
}

std::vector<TLintWarning> LintProgram(const TProgramText& text, const TProgram& code, int instructions) {
  std::vector<TLintWarning> warnings;
  // A name line that reads as an instruction was most likely meant as one.
  const std::string_view name = text.Name;
  if (name.size() >= 3 && DecodeOpcode(name.substr(0, 3)) != TOpcode::None &&
      (name.size() == 3 || name[3] == ' ' || name[3] == '\t'))
    warnings.push_back({0, 1, 1, "name-is-code",
                        "line 1 is the program's name, not an instruction: " + Quoted(name.substr(0, 10)) +
                            " is the name and the first instruction is line 2",
                        {}});
  // The game keeps 10 characters of the name line (code points of a UTF-8
  // line, bytes of any other): two programs that differ after them show
  // the same name everywhere.
  std::string_view line = name;
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  const std::string kept = ProgramNameOf(name);
  if (kept.size() < line.size()) {
    std::size_t characters = 0;
    if (IsUtf8(line)) {
      for (std::size_t i = 0; i < line.size(); i += std::max<std::size_t>(1, Utf8StepAt(line, i).Length)) ++characters;
    } else {
      characters = line.size();
    }
    warnings.push_back({0, 1, 1, "long-name",
                        "the name line is " + std::to_string(characters) + " characters long; the game keeps the first " +
                            std::to_string(kNameLength) + ": the program is named " + Quoted(DecodeName(kept)),
                        {}});
  }
  if (instructions == 0)
    warnings.push_back({0, 1, 1, "no-instructions",
                        std::string(text.Name.empty() && text.Lines.empty() ? "the file is empty"
                                                                               : "the file holds only a name") +
                            ": the program has no instructions, and its machine stops at once, for good",
                        {}});
  const int n = std::min<int>(instructions, static_cast<int>(text.Lines.size()));
  for (int entry = 1; entry <= n; ++entry)
    TLineLint(warnings, entry, text.Lines[static_cast<std::size_t>(entry - 1)], code.Code[entry], &code, instructions)
        .Check();
  std::stable_sort(warnings.begin(), warnings.end(), [](const TLintWarning& l, const TLintWarning& r) {
    return l.Line != r.Line ? l.Line < r.Line : l.Column < r.Column;
  });
  if (text.MoreLines)
    warnings.push_back({0, kEntries + 2, 1, "past-entry-100",
                        "a program holds at most 100 instructions: this line and all after it are ignored", {}});
  return warnings;
}

std::string EntryNote(const TProgram& code, int entry) {
  const TInstruction& e = code.Code[entry];
  if (e.Op.Opcode() == TOpcode::jmp && !e.AIsReg) return "-> " + std::to_string(JumpTarget(entry, e.A));
  if (e.Op.Opcode() != TOpcode::crt || e.AIsReg || e.BIsReg) return {};
  const TCrtSlice slice = CrtSlice(entry, e.A, e.B);
  if (slice.Empty()) return "copies nothing";
  return std::to_string(slice.FirstSource(entry)) + ".." + std::to_string(slice.LastSource(entry)) + " -> " +
         std::to_string(slice.FirstDestination()) + ".." + std::to_string(slice.LastDestination());
}

}  // namespace tavik
