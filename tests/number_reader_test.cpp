#include "files/number_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "temp_files.h"

namespace tavik {
namespace {

using testing::Visible;

std::uint32_t OperandValue(std::string_view text) {
  TOperandReader reader;
  for (const char ch : text) reader.Feed(ch);
  return reader.Finish();
}

// What an operand field of an instruction receives: the low byte, signed.
std::int8_t LowByte(std::uint32_t value) { return static_cast<std::int8_t>(value & 0xFF); }

// The value of an operand's text, and the byte an instruction keeps of it.
// The "$" dropped in front of a first operand is the parser's business; here
// every text is read as it stands, as a second operand is.
TEST(OperandValue, WorkedValues) {
  struct Case {
    std::string Text;
    std::int64_t Value;
    int Byte;
  };
  const Case cases[] = {
      {"5", 5, 5},
      {"-5", -5, -5},
      {"300", 300, 44},
      {"200", 200, -56},
      {"-129", -129, 127},
      {"$10", 16, 16},
      {"x1F", 31, 31},
      {"0x1f", 31, 31},
      {"$1F", 31, 31},
      {"-$10", -16, -16},
      {" 7", 7, 7},
      {"7 ", 7, 7},
      {"12ab", 12, 12},
      {"-12ab", -12, -12},  // the operand's own "-" negates whatever the rule reads
      {" -12ab", 12, 12},   // the rule takes this "-" and drops it at the stray letter
      {"--5", 5, 5},
      {"abc", 0, 0},
      {" ", 0, 0},
      {"-", 0, 0},
      {"$", 0, 0},
      {"0x", 0, 0},
      {"", 0, 0},
      {"999999999999", 999999999, -1},  // reading stops before the tenth nine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.Text));
    const std::uint32_t value = OperandValue(c.Text);
    EXPECT_EQ(value, static_cast<std::uint32_t>(c.Value));
    EXPECT_EQ(LowByte(value), c.Byte);
  }
}

// The reading rule by itself: blanks, one sign, the hexadecimal prefixes, the
// accumulator limits, and a minus sign that counts only when reading ran to
// the end of the text.
TEST(ReadNumber, Rule) {
  struct Case {
    std::string Text;
    std::int64_t Value;
  };
  const Case cases[] = {
      {"42", 42},
      {"   42", 42},
      {"\t42", 0},  // a tab is no blank
      {"-42", -42},
      {"+42", 42},
      {"-42 ", 42},  // stopped at the blank: the sign is dropped
      {"-4 ; fast", 4},
      {"--42", 0},  // one sign only
      {"+-42", 0},
      {"- 42", 0},  // no blanks after the sign
      {"0", 0},
      {"-0", 0},
      {"007", 7},
      {"-007", -7},
      {"0a", 0},
      {"00x5", 0},  // "0x" counts only at the start of the digits
      {"0X1F", 31},
      {"XfF", 255},
      {"$Ab", 171},
      {"-x10", -16},
      {"+$10", 16},
      {"x1g", 1},
      {"12.5", 12},
      // Decimal: a further digit is taken while the accumulator is at most
      // 214748364, so ten digits can still be read in full.
      {"2147483647", 2147483647},
      {"2147483649", 2147483649},
      {"-2147483649", -2147483649},
      {"2147483650", 214748365},   // 214748365 exceeds the limit: the 0 is not taken
      {"-2147483650", 214748365},  // stopped at the limit: the sign is dropped
      {"100000000000000000000000000000", 1000000000},
      {"999999999", 999999999},
      {"-999999999", -999999999},  // at the limit but at the end too
      // Hexadecimal: the limit is 0FFFFFFF.
      {"x0FFFFFFFF", 0xFFFFFFFF},
      {"-x0FFFFFFF", -0x0FFFFFFF},
      {"x100000000", 0x10000000},
      {"-x100000000", 0x10000000},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"+", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.Text));
    EXPECT_EQ(ReadNumber(c.Text), static_cast<std::uint32_t>(c.Value));
  }
}

}  // namespace
}  // namespace tavik
