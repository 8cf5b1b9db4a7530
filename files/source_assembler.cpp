/*
 * Turns source text into the lines of a program file in two passes. AddLine takes the lines in
 * order, records labels, and passes the rest of a line to Directive or Statement, which check it
 * and store one element per entry. Finish then replaces label uses by offsets, since a label may
 * be defined after its use, and writes the instruction lines. Mistakes are collected on the way
 * rather than thrown, and one is enough for Finish to return no lines. The functions at the end
 * feed an assembler from a file or from memory.
 */
#include "files/source_assembler.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/instruction_facts.h"
#include "core/name_text.h"
#include "files/file_error.h"
#include "files/instruction_parser.h"
#include "files/line_reader.h"
#include "files/program_input.h"
#include "files/program_loader.h"

namespace tavik {

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }
// The cast matters: the cctype functions are undefined for negative values, which a plain char
// above 127 can have.
bool IsWordStart(char ch) { return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_'; }
bool IsWordChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

std::size_t SkipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at;
}
std::size_t WordEnd(std::string_view line, std::size_t at) {
  while (at < line.size() && IsWordChar(line[at])) ++at;
  return at;
}
// A comment counts as the end of the line. When this returns false, line[at] exists, and the
// callers index it on that ground.
bool AtLineEnd(std::string_view line, std::size_t at) { return at >= line.size() || line[at] == ';'; }
int ColumnOf(std::size_t at) { return static_cast<int>(at) + 1; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// A piece of a line for a message (UTF-8): up to the next blank, comma or
// comment.
std::string Token(std::string_view line, std::size_t at) {
  std::size_t end = at;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != ',' && line[end] != ';') ++end;
  // At least one character is taken, so a token that starts on a comma or blank still shows that
  // character instead of empty quotes.
  return "'" + EscapeNonUtf8(line.substr(at, std::max<std::size_t>(end - at, 1))) + "'";
}

// Bytes that no line of a program file can hold: the line end, the dropped
// carriage return, the byte 26 that ends a line.
bool FitsInLine(std::string_view text) { return text.find_first_of(std::string_view("\n\r\x1a", 3)) == std::string_view::npos; }

// Text in double quotes at line[at] (which is a quote): its bytes, with the
// escapes \" \\ and \xHH undone, and where it ends. On a mistake, the
// column and what is wrong.
struct TQuoted {
  std::string Text;
  std::size_t End = 0;
  int ErrorColumn = 0;
  std::string Error;
};
// Walks to the first quote that is not escaped; a semicolon on the way is text, not a comment. End
// is the position after the closing quote and is set only on success, so callers look at Error
// first.
TQuoted ReadQuoted(std::string_view line, std::size_t at) {
  TQuoted q;
  std::size_t i = at + 1;
  for (; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\') {
      q.Text += line[i];
      continue;
    }
    const auto hex = [&](std::size_t k) { return k < line.size() && std::isxdigit(static_cast<unsigned char>(line[k])); };
    if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
      // Steps onto the escaped character, and the loop then steps past it, so an escaped quote
      // does not end the text.
      q.Text += line[++i];
    } else if (i + 1 < line.size() && line[i + 1] == 'x' && hex(i + 2) && hex(i + 3)) {
      // Exactly two hex digits are read, so the value fits a byte: \x41 gives 65, the letter A.
      // The 3 added below and the loop's own step pass all four characters.
      q.Text += static_cast<char>(std::stoi(std::string(line.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      q.ErrorColumn = ColumnOf(i);
      q.Error = "unknown escape in quotes (write \\\" for a quote, \\\\ for a backslash, \\xHH for any byte)";
      return q;
    }
  }
  if (i >= line.size()) {
    // Points at the opening quote, since the place where the closing one belongs is unknown.
    q.ErrorColumn = ColumnOf(at);
    q.Error = "the quotes are not closed";
    return q;
  }
  q.End = i + 1;
  return q;
}

const char* CountWord(int n) { return n == 0 ? "no operands" : n == 1 ? "one operand" : "two operands"; }

}  // namespace

std::string InstructionLine(TOpcode op, int count, int a, bool aIsReg, int b, bool bIsReg) {
  std::string line(OpcodeName(op));
  if (count >= 1) line += " " + std::string(aIsReg ? "#" : "") + std::to_string(a);
  if (count >= 2) line += "," + std::string(bIsReg ? "#" : "") + std::to_string(b);
  return line;
}

std::string TAssembly::ProgramText() const {
  std::string text = NameLine + "\n";
  for (const std::string& line : Lines) text += line + "\n";
  return text;
}

int TAssembly::Fill(TProgram& program) const {
  program.Name.Assign(ProgramNameOf(NameLine));
  const int n = std::min(static_cast<int>(Lines.size()), kCodeEntries);
  // Lines counts from 0 and Code from 1, so entry j comes from Lines[j - 1].
  for (int j = 1; j <= n; ++j) ParseInstruction(Lines[static_cast<std::size_t>(j - 1)], program.Code[j]);
  for (int j = n + 1; j <= kCodeEntries; ++j) program.Code[j].Op.Clear();
  return n;
}

// The default stands in NameLine from the start, and a valid .name overwrites it.
TSourceAssembler::TSourceAssembler(std::string defaultName) { Result.NameLine = std::move(defaultName); }

// Takes the line from LineNumber, which is why Finish changes that field while it reports labels.
// The first 20 errors are kept; the 21st is dropped and only sets TooManyErrors, after which
// AddLine ignores its lines.
void TSourceAssembler::Error(int column, std::string message) {
  if (Result.Errors.size() >= TAssembly::kMaxErrors) {
    Result.TooManyErrors = true;
    return;
  }
  Result.Errors.push_back({LineNumber, column, std::move(message)});
}

void TSourceAssembler::AddLine(std::string_view line) {
  ++LineNumber;
  if (Result.TooManyErrors) return;
  // Some editors begin a UTF-8 file with a byte-order mark; it is no text.
  if (LineNumber == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  // The error points at byte 4097, the first one over the limit.
  if (line.size() > kMaxLineLength)
    return Error(ColumnOf(kMaxLineLength), "a line of a source holds at most " + std::to_string(kMaxLineLength) + " bytes");
  std::size_t at = SkipBlanks(line, 0);
  // Labels first: each names the next instruction.
  while (at < line.size() && IsWordStart(line[at])) {
    // A word is a label only if a colon follows, with or without blanks between. Otherwise the
    // loop stops with at still on the word, which is then read as an instruction.
    const std::size_t end = WordEnd(line, at);
    const std::size_t colon = SkipBlanks(line, end);
    if (colon >= line.size() || line[colon] != ':') break;
    const std::string name(line.substr(at, end - at));
    // A repeated label is an error and keeps its first definition. A new one gets Entries + 1,
    // because the instruction it names is not counted yet; several labels in a row therefore share
    // an entry. Labels keep their case, unlike opcodes and directives.
    if (const auto known = Labels.find(name); known != Labels.end())
      Error(ColumnOf(at), "the label '" + name + "' is already defined at line " + std::to_string(known->second.Line));
    else
      Labels.emplace(name, TLabel{Entries + 1, LineNumber});
    at = SkipBlanks(line, colon + 1);
  }
  if (AtLineEnd(line, at)) return;
  if (line[at] == '.') return Directive(line, at);
  Statement(line, at);
}

void TSourceAssembler::Directive(std::string_view line, std::size_t at) {
  // The search starts after the dot, which is no word character and would end the word at once.
  const std::size_t end = WordEnd(line, at + 1);
  const std::string word = Lower(line.substr(at, end - at));
  std::size_t value = SkipBlanks(line, end);
  if (word == ".name") {
    if (Entries > 0) return Error(ColumnOf(at), ".name comes before the first instruction");
    if (NameGiven) return Error(ColumnOf(at), "the name is already given at line " + std::to_string(Result.NameSourceLine));
    std::string name;
    if (value < line.size() && line[value] == '"') {
      TQuoted q = ReadQuoted(line, value);
      if (!q.Error.empty()) return Error(q.ErrorColumn, q.Error);
      if (!FitsInLine(q.Text)) return Error(ColumnOf(value), "a name cannot hold a line end or the byte 26");
      const std::size_t after = SkipBlanks(line, q.End);
      if (!AtLineEnd(line, after)) return Error(ColumnOf(after), Token(line, after) + " after the name's closing quote");
      name = std::move(q.Text);
    } else {
      // An unquoted name runs to the comment or the line end and loses its trailing blanks, but
      // keeps those inside: "Red Fox  ; fast" gives "Red Fox". With nothing after .name, the name
      // is empty.
      std::size_t stop = line.find(';', value);
      if (stop == std::string_view::npos) stop = line.size();
      while (stop > value && IsBlank(line[stop - 1])) --stop;
      name = line.substr(value, stop - value);
    }
    // A flag of its own, so that an empty name also counts as given and a second .name is refused.
    NameGiven = true;
    Result.NameLine = std::move(name);
    Result.NameSourceLine = LineNumber;
    return;
  }
  if (word == ".raw") {
    if (value >= line.size() || line[value] != '"')
      return Error(ColumnOf(value), ".raw takes a program file line in double quotes");
    TQuoted q = ReadQuoted(line, value);
    if (!q.Error.empty()) return Error(q.ErrorColumn, q.Error);
    if (!FitsInLine(q.Text)) return Error(ColumnOf(value), "a line cannot hold a line end or the byte 26");
    const std::size_t after = SkipBlanks(line, q.End);
    if (!AtLineEnd(line, after)) return Error(ColumnOf(after), Token(line, after) + " after the closing quote");
    // Entries goes on counting past 100, but only entry 101 reports it, so a long source gives
    // this error once.
    if (++Entries > kCodeEntries) {
      if (Entries == kCodeEntries + 1) Error(ColumnOf(at), "more than 100 instructions: a program holds at most 100");
      return;
    }
    // Lines, Places and Operands grow together, so one index means the same entry in all three.
    Result.Lines.push_back(std::move(q.Text));
    Result.Places.push_back({LineNumber, ColumnOf(at), ColumnOf(value), 0, true});
    // The Raw flag makes Finish leave this line as it is instead of writing it from the operands.
    Operands.push_back({TOpcode::None, 0, 0, false, false, 0, true});
    return;
  }
  Error(ColumnOf(at), "unknown directive '" + std::string(line.substr(at, std::max<std::size_t>(end - at, 1))) +
                          "' (the directives are .name and .raw)");
}

void TSourceAssembler::Statement(std::string_view line, std::size_t at) {
  if (!IsWordStart(line[at])) return Error(ColumnOf(at), "expected an instruction, a label or a directive, not " + Token(line, at));
  const std::size_t wordEnd = WordEnd(line, at);
  const std::string word(line.substr(at, wordEnd - at));
  const TOpcode op = DecodeOpcode(Lower(word));
  if (op == TOpcode::None) {
    // The hint about labels is given only when the word stands alone on the line, as a label
    // without its colon would.
    const std::size_t next = SkipBlanks(line, wordEnd);
    return Error(ColumnOf(at), "unknown instruction '" + word + "' (the instructions are mov, trn, jmp, scn, crt, cmp, set, add, kll, rnd" +
                                   (AtLineEnd(line, next) ? "; a label is written '" + word + ":'" : "") + ")");
  }
  // Counted before the operands are checked, so that a mistake in them does not shift the entry
  // numbers of later labels and bring false errors about their distance.
  const int entry = ++Entries;
  if (entry == kCodeEntries + 1) Error(ColumnOf(at), "more than 100 instructions: a program holds at most 100");
  const std::string name(OpcodeName(op));
  const TOperandUse use = OperandsOf(op);

  // The operands, each a number, a register or a label, between commas.
  struct TRead {
    int Value = 0;
    bool IsReg = false;
    std::string Label;
    std::size_t At = 0;
  };
  std::vector<TRead> read;
  std::size_t p = SkipBlanks(line, wordEnd);
  // Catches an operand that touches the opcode, as in "jmp-2". In "jmp2" the digit belongs to the
  // word, which has already failed as an unknown instruction.
  if (p < line.size() && !AtLineEnd(line, p) && p == wordEnd)
    return Error(ColumnOf(p), "a blank comes between '" + word + "' and its operands");
  while (!AtLineEnd(line, p)) {
    TRead o;
    o.At = p;
    if (line[p] == '#' || line[p] == '-' || line[p] == '+' || IsDigit(line[p])) {
      o.IsReg = line[p] == '#';
      const bool minus = line[p] == '-';
      // Skips the sign or the #. If no digit follows, as in "#-1", d stays equal to digits and the
      // operand is refused.
      std::size_t d = IsDigit(line[p]) ? p : p + 1;
      const std::size_t digits = d;
      long value = 0;
      // Capping at 100000 keeps any number of digits from overflowing, and the capped value still
      // fails both range checks below.
      for (; d < line.size() && IsDigit(line[d]); ++d) value = std::min(value * 10 + (line[d] - '0'), 100000L);
      // A letter, digit or underscore right after the digits spoils the number: "0x10" stops at
      // the x and is refused whole.
      if (d == digits || (d < line.size() && IsWordChar(line[d]))) {
        return Error(ColumnOf(p), Token(line, p) + " is no " +
                                      (o.IsReg ? "register (they are #1..#12)" : "number (numbers are written in decimal, -128..127)"));
      }
      if (o.IsReg && (value < 1 || value > 12))
        return Error(ColumnOf(p), "there is no register " + Token(line, p) + " (they are #1..#12)");
      // value holds no sign yet, so 128 passes only with a minus: -128 is accepted, 128 and +128
      // are not.
      if (!o.IsReg && (value > 128 || (value == 128 && !minus)))
        return Error(ColumnOf(p), Token(line, p) + " is outside -128..127");
      o.Value = static_cast<int>(minus ? -value : value);
      p = d;
    } else if (IsWordStart(line[p])) {
      const std::size_t end = WordEnd(line, p);
      o.Label = line.substr(p, end - p);
      p = end;
    } else {
      return Error(ColumnOf(p), "expected a number, a register (#1..#12) or a label, not " + Token(line, p));
    }
    read.push_back(std::move(o));
    p = SkipBlanks(line, p);
    if (AtLineEnd(line, p)) break;
    if (line[p] != ',') return Error(ColumnOf(p), "expected ',' between the operands, not " + Token(line, p));
    p = SkipBlanks(line, p + 1);
    if (AtLineEnd(line, p)) return Error(ColumnOf(p), "an operand is missing after ','");
  }

  const int count = static_cast<int>(read.size());
  if (count > use.Count()) {
    const TRead& extra = read[static_cast<std::size_t>(use.Count())];
    return Error(ColumnOf(extra.At), name + " takes " + CountWord(use.Count()) + ": " + Token(line, extra.At) + " is extra");
  }
  if (count < use.Count()) {
    // The error goes just after the last text before any comment, where the missing operand would
    // be written: column 4 for a bare "cmp" at the start of a line.
    std::size_t end = line.find(';');
    if (end == std::string_view::npos) end = line.size();
    while (end > 0 && IsBlank(line[end - 1])) --end;
    return Error(ColumnOf(end), name + " takes " + CountWord(use.Count()) + ": " +
                                    (use.Count() - count == 2 ? "both are" : count == 0 ? "it is" : "the second is") + " missing");
  }
  for (int k = 0; k < count; ++k) {
    const TRead& o = read[static_cast<std::size_t>(k)];
    const bool isA = k == 0;
    if (!o.Label.empty() && !(isA ? TakesOffsetA(op) : TakesOffsetB(op)))
      return Error(ColumnOf(o.At), "'" + o.Label + "' is no number: a label stands only for the target of jmp and the bounds of crt");
    if (isA && WritesRegisterA(op) && !o.IsReg && (o.Value < 1 || o.Value > 12))
      return Error(ColumnOf(o.At), name + " writes register " + std::to_string(o.Value) +
                                       ", and there is none (they are 1..12; #n writes the register that register n names)");
  }
  // Entries past 100 have been checked like the others, but they are not stored and their label
  // uses are not recorded.
  if (entry > kCodeEntries) return;

  TOperands entryOperands{op, 0, 0, false, false, count, false};
  TSourcePlace place{LineNumber, ColumnOf(at), 0, 0, false};
  for (int k = 0; k < count; ++k) {
    const TRead& o = read[static_cast<std::size_t>(k)];
    (k == 0 ? entryOperands.A : entryOperands.B) = o.Value;
    (k == 0 ? entryOperands.AIsReg : entryOperands.BIsReg) = o.IsReg;
    (k == 0 ? place.ColumnA : place.ColumnB) = ColumnOf(o.At);
    // The operand stays 0 until Finish puts the offset in; Uses remembers which entry and which
    // operand to fill.
    if (!o.Label.empty()) Uses.push_back({o.Label, entry, k == 0, LineNumber, ColumnOf(o.At)});
  }
  Operands.push_back(entryOperands);
  // An empty line holds the entry's place until Finish writes the text, when the offsets are
  // known.
  Result.Lines.emplace_back();
  Result.Places.push_back(place);
}

// To be called once, after the last line: it moves Result out, which leaves the assembler spent.
TAssembly TSourceAssembler::Finish() {
  const int line = LineNumber;
  for (const TLabelUse& use : Uses) {
    // Error reports at LineNumber, so it is set to the line of the use for each label and put back
    // after the loop.
    LineNumber = use.Line;
    const auto label = Labels.find(use.Label);
    if (label == Labels.end()) {
      Error(use.Column, "unknown label '" + use.Label + "'");
      continue;
    }
    // An offset counts from the using instruction itself: a label on entry 1 used by entry 3 gives
    // 1 - 3 = -2.
    const int offset = label->second.Entry - use.Entry;
    // Among 100 entries no offset gets this far; it takes a label placed well beyond them, since
    // entries are counted past the limit.
    if (offset < -128 || offset > 127) {
      Error(use.Column, "the label '" + use.Label + "' is " + std::to_string(offset) +
                            " entries away: an offset lies in -128..127");
      continue;
    }
    // After a line in error, entries are counted but not kept: the program
    // is not made then, and there is nothing to fill in.
    if (!Result.Ok()) continue;
    // Without errors each counted entry was stored, so entry n is at index n - 1.
    TOperands& o = Operands[static_cast<std::size_t>(use.Entry - 1)];
    (use.IsA ? o.A : o.B) = offset;
  }
  LineNumber = line;
  // Label errors are found last but belong among the earlier lines. Being stable, the sort leaves
  // errors at the same place in the order they were found.
  std::stable_sort(Result.Errors.begin(), Result.Errors.end(), [](const TSourceError& l, const TSourceError& r) {
    return l.Line != r.Line ? l.Line < r.Line : l.Column < r.Column;
  });
  if (!Result.Ok()) {
    Result.Lines.clear();
    Result.Places.clear();
    return std::move(Result);
  }
  for (std::size_t j = 0; j < Operands.size(); ++j) {
    const TOperands& o = Operands[j];
    if (!o.Raw) Result.Lines[j] = InstructionLine(o.Op, o.Count, o.A, o.AIsReg, o.B, o.BIsReg);
  }
  return std::move(Result);
}

std::string SourceErrorText(const std::string& path, const TAssembly& assembly) {
  std::string text;
  for (const TSourceError& e : assembly.Errors)
    text += path + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": error: " + e.Message + "\n";
  if (assembly.TooManyErrors)
    text += path + ": too many errors (" + std::to_string(TAssembly::kMaxErrors) + "), the rest was not checked\n";
  return text;
}

void LoadSource(TGameState& S, const std::string& path) {
  const auto source = ReadProgramOrSource(path);
  // Thrown before AddProgram, so a source with errors leaves S unchanged.
  if (!source->Ok()) throw TFileError(path, source->Errors);
  AddProgram(S, source->Program);
}

bool IsSourcePath(std::string_view path) {
  // The length test comes first because the subtraction would wrap around for a shorter path.
  return path.size() >= 4 && Lower(path.substr(path.size() - 4)) == ".tas";
}

namespace {

// The name of a program whose source gives none: its file's, without ".tas".
std::string NameFromPath(std::string_view base) {
  // Only the part after the last slash counts: "bots/Hunter.tas" gives "Hunter", and a file called
  // just ".tas" gives an empty name.
  if (const std::size_t slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
  if (IsSourcePath(base)) base.remove_suffix(4);
  // A file name can hold a line feed or other bytes that a program line cannot; they are dropped
  // so that the name stays one line.
  std::string name;
  for (const char ch : base)
    if (FitsInLine(std::string_view(&ch, 1))) name += ch;
  return name;
}

TAssembly Assemble(const std::string& path, TLineReader& file) {
  TSourceAssembler assembler{NameFromPath(path)};
  std::string line;
  while (!file.AtEnd()) {
    line.clear();
    // The callback returns false once the line has 4097 bytes. That one byte over the limit is
    // what lets AddLine see that the line is too long.
    file.ReadLine([&line](char ch) {
      line += ch;
      return line.size() <= TSourceAssembler::kMaxLineLength;
    });
    assembler.AddLine(line);
  }
  return assembler.Finish();
}

}  // namespace

TAssembly AssembleSourceFile(const std::string& path) {
  TLineReader file(path);
  return Assemble(path, file);
}

// The path serves only to give the default name here; the text comes from bytes.
TAssembly AssembleSourceText(const std::string& path, std::string_view bytes) {
  TLineReader text(bytes);
  return Assemble(path, text);
}

}  // namespace tavik
