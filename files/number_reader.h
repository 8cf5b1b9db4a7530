#pragma once

#include <cstdint>
#include <string_view>

namespace tavik {

// The game's number reading rule, fed one character at a time so that a line
// of any length is read in constant memory:
//  1. leading blanks (character 32 only) are skipped;
//  2. one "-" (noted) or "+" may follow;
//  3. "$", "x", "X" or "0x"/"0X" there make the digits hexadecimal;
//  4. digits are taken into an unsigned 32-bit accumulator until a character
//     that is no digit, or until the accumulator already exceeds 214748364
//     (decimal) or 0FFFFFFF (hexadecimal) before a further digit;
//  5. only when reading ran to the end of the text with at least one digit is
//     the minus sign applied; otherwise the accumulator is the result as it is.
class TNumberReader {
 public:
  void Feed(char ch);
  std::uint32_t Finish() const;
  // True once no further character can change the result.
  bool Settled() const { return Stage == EStage::Stopped; }

 private:
  enum class EStage : std::uint8_t { Blanks, Prefix, Zero, Digits, Stopped };

  void FeedDigit(char ch);

  EStage Stage = EStage::Blanks;
  bool Minus = false;
  bool Hex = false;
  bool AnyDigit = false;
  std::uint32_t Accumulator = 0;
};

// The rule applied to a whole text.
std::uint32_t ReadNumber(std::string_view text);

// The value of an operand's text: a leading "-" negates what the reading rule
// gives for the rest; anything else is read by the rule itself.
class TOperandReader {
 public:
  void Feed(char ch) {
    if (First) {
      First = false;
      if (ch == '-') {
        Negate = true;
        return;
      }
    }
    Number.Feed(ch);
  }
  std::uint32_t Finish() const {
    const std::uint32_t value = Number.Finish();
    return Negate ? 0u - value : value;
  }
  bool Settled() const { return Number.Settled(); }

 private:
  bool First = true;
  bool Negate = false;
  TNumberReader Number;
};

}  // namespace tavik
