#include "cli/settings_lint.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <string_view>

#include "files/line_reader.h"
#include "files/number_reader.h"

namespace tavik::cli {

namespace {

// What a check needs of one line of a settings file, however long the line:
// its first bytes, and the value text from its first character that is no
// blank to where the game stops reading it, with a little more for messages.
struct TSettingsLine {
  static constexpr std::size_t kHead = 40;
  std::string Head;             // the first kHead bytes
  std::uint64_t ValueBlanks = 0;  // blanks before the value text
  std::string Value;

  // Takes the next character; false once nothing further matters.
  bool Feed(char ch) {
    ++Position;
    if (Head.size() < kHead) Head += ch;
    if (Position == 3) Key = DecodeOpcode(Head);
    if (Position <= 4) return true;
    if (Key == TOpcode::None) return Head.size() < kHead;
    if (!Number.Settled()) {
      Number.Feed(ch);
      if (Value.empty() && ch == ' ') ++ValueBlanks;
      else Value += ch;
      if (Number.Settled()) SettledAt = Value.size();
      return true;
    }
    if (Value.size() < SettledAt + kHead) Value += ch;
    return Head.size() < kHead || Value.size() < SettledAt + kHead;
  }

  TOpcode Key = TOpcode::None;

 private:
  std::uint64_t Position = 0;
  TNumberReader Number;
  std::size_t SettledAt = 0;
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower;
}

// The first word of text: up to a blank, a tab, "=" or ":".
std::string_view Word(std::string_view text) { return text.substr(0, text.find_first_of(" \t=:")); }

class TSettingsLint {
 public:
  TSettingsLint(std::vector<TLintWarning>& out, int line) : Out(out), Line(line) {}

  void Check(const TSettingsLine& l) {
    const std::string_view head = l.Head;
    if (l.Key == TOpcode::None) return NoKey(head);
    const std::string key(OpcodeName(l.Key));
    const TReading r = WatchNumber(l.Value, false);
    const std::string delay = std::to_string(r.Value & 0xFF);
    const std::string sets = "the " + key + " delay is set to " + delay;
    const char separator = head.size() > 3 ? head[3] : ' ';
    if (std::isalpha(static_cast<unsigned char>(separator)))
      return Warn(1, "long-key",
                  Quoted(Word(head)) + " is no key: the line is read as the key '" + key + "' and the value " +
                      Quoted(head.substr(4)) + ", and " + sets);
    if (std::string_view("0123456789-+$").find(separator) != std::string_view::npos)
      return Warn(4, "separator",
                  "column 4 separates the key from the value and is skipped whatever it holds: " +
                      Quoted(head.substr(3, 1)) + " is lost, and " + sets);
    const int column = 5 + static_cast<int>(std::min<std::uint64_t>(l.ValueBlanks, 1'000'000'000));
    if (l.Value.empty())
      return Warn(static_cast<int>(std::min<std::size_t>(head.size(), 4)) + 1, "missing-value",
                  "no value: " + sets);
    const std::string_view written = Word(l.Value);
    if (!r.AnyDigit)
      return Warn(column, "not-a-number", Quoted(written) + " is no number: " + sets);
    if (r.MinusDropped)
      return Warn(column, "dropped-minus",
                  "reading stops at " + Quoted(std::string_view(l.Value).substr(r.Stop, 1)) +
                      " before the end of the line, and the minus sign is dropped: " + sets);
    const auto value = static_cast<std::int32_t>(r.Value);
    if (value < 0 || value > 255)
      Warn(column, "delay-range", "a delay is 0 to 255: " + Quoted(written) + " is read as " + std::to_string(value) +
                                      ", and " + sets);
  }

 private:
  void Warn(int column, const char* code, std::string message) {
    Out.push_back({0, Line, column, code, std::move(message), {}});
  }

  // A line that sets nothing: quiet for a comment, a heading or a blank
  // line, a warning where a key was surely meant.
  void NoKey(std::string_view head) {
    const std::size_t start = head.find_first_not_of(" \t");
    if (start == std::string_view::npos || std::string_view(";#[/").find(head[start]) != std::string_view::npos)
      return;
    const std::string_view word = Word(head.substr(start));
    if (start > 0 && DecodeOpcode(Word(head.substr(start)).substr(0, 3)) != TOpcode::None)
      return Warn(1, "indented", "the key must start in column 1: " + Quoted(head) + " sets no delay");
    if (word.size() >= 3 && DecodeOpcode(Lower(word.substr(0, 3))) != TOpcode::None)
      return Warn(1, "upper-case",
                  Quoted(word.substr(0, 3)) + " is no key (the keys are lower case): the line sets no delay");
    Warn(1, "unknown-key",
         Quoted(word) + " is no key: the line sets no delay (the keys are mov, trn, jmp, scn, crt, cmp, set, add, "
                        "kll and rnd)");
  }

  std::vector<TLintWarning>& Out;
  int Line;
};

}  // namespace

std::vector<TLintWarning> LintSettings(const std::string& path) {
  std::vector<TLintWarning> warnings;
  TLineReader file(path);
  for (int line = 1; !file.AtEnd(); line += line < std::numeric_limits<int>::max() ? 1 : 0) {
    TSettingsLine l;
    file.ReadLine([&](char ch) { return l.Feed(ch); });
    TSettingsLint(warnings, line).Check(l);
  }
  return warnings;
}

}  // namespace tavik::cli
