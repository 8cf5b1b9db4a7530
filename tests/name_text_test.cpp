/*
 * Checks how a program's name is cut from a line and then turned into UTF-8 text for display.
 * ProgramNameOf picks the bytes to keep and DecodeName reads bytes as UTF-8 or else as
 * Windows-1251, so the second table runs one into the other.
 */
#include "core/name_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

TEST(DecodeName, Utf8WhenItIsUtf8OtherwiseWindows1251) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string shown;
  };
  // "Bot" and three two-byte letters make 9 bytes, so a trailing \xD0 is the tenth and passes for
  // a cut letter; "Bot\xE0" has only 4.
  const Case cases[] = {
      {"plain ASCII", "Spiral wal", "Spiral wal"},
      {"UTF-8 Cyrillic", "\xD0\x91\xD0\xBE\xD1\x82", "Бот"},
      {"Windows-1251 Cyrillic", "\xC1\xEE\xF2", "Бот"},
      {"Windows-1251 punctuation and Yo", "\xA8\xB9\x85", "Ё№…"},
      {"a full name cut inside a UTF-8 letter drops the half letter", "Bot\xD0\x91\xD0\x91\xD0\x91\xD0",
       "BotБББ"},
      {"a short name ending in a lead byte was not cut: Windows-1251", "Bot\xE0", "Botа"},
      {"an overlong form is no UTF-8", "\xC0\xAF", "АЇ"},
      {"a surrogate is no UTF-8", "\xED\xA0\x80", "н\u00A0Ђ"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeName(c.bytes), c.shown) << c.what;
}

// The name as it is kept, and how it is shown: 10 characters of a UTF-8
// line, 10 bytes of any other, never a byte-order mark.
TEST(ProgramNameOf, TenCharactersOfAUtf8LineTenBytesOfAnyOther) {
  struct Case {
    const char* what;
    std::string line;
    std::string name;
    std::string shown;
  };
  // The whole line settles the encoding before the cut: a late \xFF makes "Ёжик-победитель" count
  // in bytes, 8 for "Ёжик", one for the dash and half of "п".
  const Case cases[] = {
      {"ASCII", "Spiral walker 2", "Spiral wal", "Spiral wal"},
      {"UTF-8 Cyrillic", "Ёжик-победитель", "Ёжик-побед", "Ёжик-побед"},
      {"a byte-order mark", "\xEF\xBB\xBFЁжик", "Ёжик", "Ёжик"},
      {"a byte-order mark and no UTF-8 after it", "\xEF\xBB\xBF\xC1\xEE\xF2", "\xC1\xEE\xF2", "Бот"},
      {"Windows-1251", "\xD1\xEF\xE8\xF0\xE0\xEB\xFC\xED\xFB\xE9 \xF5\xEE\xE4\xEE\xEA",
       "\xD1\xEF\xE8\xF0\xE0\xEB\xFC\xED\xFB\xE9", "Спиральный"},
      {"no UTF-8 late in the line", "Ёжик-победитель\xFF", "Ёжик-\xD0", "Ёжик-"},
      {"a mark only inside the line stays", "ab\xEF\xBB\xBF", "ab\xEF\xBB\xBF", "ab\uFEFF"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramNameOf(c.line), c.name) << c.what;
    // Decodes the kept bytes, not the line, so a half letter left by the cut must vanish here.
    EXPECT_EQ(DecodeName(ProgramNameOf(c.line)), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace tavik
