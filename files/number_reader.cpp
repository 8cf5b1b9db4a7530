/*
 * Reads a number one character at a time: Feed passes blanks, sign and prefix in that order,
 * FeedDigit then builds the value, and Finish applies the sign.
 */
#include "files/number_reader.h"

namespace tavik {

namespace {

int DigitValue(char ch, bool hex) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (hex && ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (hex && ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

void TNumberReader::Feed(char ch) {
  switch (Stage) {
    case EStage::Blanks:
      if (ch == ' ') return;
      Stage = EStage::Prefix;
      if (ch == '-' || ch == '+') {
        Minus = ch == '-';
        return;
      }
      [[fallthrough]];
    case EStage::Prefix:
      if (ch == '$' || ch == 'x' || ch == 'X') {
        Hex = true;
        Stage = EStage::Digits;
      } else if (ch == '0') {
        Stage = EStage::Zero;  // a decimal 0, or the start of "0x"
      } else {
        Stage = EStage::Digits;
        FeedDigit(ch);
      }
      return;
    case EStage::Zero:
      Stage = EStage::Digits;
      if (ch == 'x' || ch == 'X') {
        Hex = true;
        return;
      }
      AnyDigit = true;  // the 0 was a decimal digit
      FeedDigit(ch);
      return;
    case EStage::Digits:
      FeedDigit(ch);
      return;
    case EStage::Stopped:
      return;
  }
}

void TNumberReader::FeedDigit(char ch) {
  const int digit = DigitValue(ch, Hex);
  // Checked before multiplying, so 32 bits never overflow: 214748364 may still take a 9, giving
  // 2147483649, and hex 0FFFFFFF an F, giving FFFFFFFF. The character that stops the reading is
  // dropped and the value so far stays.
  const std::uint32_t limit = Hex ? 0x0FFFFFFFu : 214748364u;
  if (digit < 0 || Accumulator > limit) {
    Stage = EStage::Stopped;
    return;
  }
  Accumulator = Accumulator * (Hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
  AnyDigit = true;
}

std::uint32_t TNumberReader::Finish() const {
  // The sign counts only when nothing stopped the digits: "-12" gives 2 to the 32nd minus 12, but
  // "-12z" gives 12.
  const bool ranToEnd = Stage == EStage::Zero || (Stage == EStage::Digits && AnyDigit);
  return ranToEnd && Minus ? 0u - Accumulator : Accumulator;
}

std::uint32_t ReadNumber(std::string_view text) {
  TNumberReader reader;
  for (const char ch : text) reader.Feed(ch);
  return reader.Finish();
}

}  // namespace tavik
