/*
 * Checks how a line of bytes becomes a stored program name, how that name turns into UTF-8 for
 * display, and which characters make a text unprintable. ProgramNameOf cuts first and may leave
 * half a letter at the end; DecodeName then sees only that result and must tell a cut name from
 * Windows-1251 bytes. IsControlCharacter judges single code points, and the IsPrintableText table
 * expects such characters to be refused in encoded text too.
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
  // Length decides what a broken last letter means: "Bot" (3 bytes), three whole letters (6) and a
  // lone \xD0 make 10, a full name, so the half letter goes. "Bot\xE0" has only 4 bytes and is
  // read as Windows-1251.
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
  // The whole line picks the unit, even beyond the cut. A final \xFF makes "Ёжик-победитель" a
  // ten-byte case: four two-byte letters, the hyphen and a lone \xD0, which DecodeName drops.
  // Without it ten characters are kept, in 19 bytes.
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
    EXPECT_EQ(DecodeName(ProgramNameOf(c.line)), c.shown) << c.what;
  }
}

// What text output escapes and an author may not hold: every C0 and C1
// control, DEL, the bidi controls and the two separators; their printable
// neighbours show as they are.
TEST(IsControlCharacter, ControlsBidiAndSeparatorsButNotTheirNeighbours) {
  for (char32_t c = 0; c < 0x20; ++c) EXPECT_TRUE(IsControlCharacter(c)) << int(c);
  for (char32_t c = 0x7F; c <= 0x9F; ++c) EXPECT_TRUE(IsControlCharacter(c)) << int(c);
  for (const char32_t c : {0x061Cu, 0x200Eu, 0x200Fu, 0x202Au, 0x202Bu, 0x202Cu, 0x202Du, 0x202Eu, 0x2066u, 0x2067u,
                           0x2068u, 0x2069u, 0x2028u, 0x2029u})
    EXPECT_TRUE(IsControlCharacter(c)) << int(c);
  // Most of these sit just outside a refused range, so a bound off by one fails here: 0x202F
  // follows 0x202E, and 0x2065 and 0x206A enclose 0x2066 to 0x2069.
  for (const char32_t c : {0x20u, 0x7Eu, 0xA0u, 0x061Bu, 0x200Du, 0x2027u, 0x202Fu, 0x2065u, 0x206Au, 0x0401u, 0xFEFFu,
                           0x1F600u})
    EXPECT_FALSE(IsControlCharacter(c)) << int(c);
}

TEST(IsPrintableText, Utf8WithoutAnyControlCharacter) {
  struct Case {
    const char* what;
    std::string bytes;
    bool printable;
  };
  // Characters count here, not bytes: \xD0\x81 is the letter Ё although 0x81 alone lies in the C1
  // range. Bytes that are no UTF-8 are refused, with no Windows-1251 reading as in DecodeName.
  const Case cases[] = {
      {"ASCII", "Ann & <Bo>", true},
      {"Cyrillic, an emoji", "\xD0\x81\xD0\xB6 \xF0\x9F\x98\x80", true},
      {"empty", "", true},
      {"a line feed", "Ann\nplace 1", false},
      {"a carriage return", "Ann\r", false},
      {"a vertical tab", "A\vB", false},
      {"a tab", "A\tB", false},
      {"DEL", "A\x7F", false},
      {"NEL, a C1 control", "A\xC2\x85", false},
      {"the last C1 control", "\xC2\x9F", false},
      {"no-break space after them", "\xC2\xA0", true},
      {"right-to-left override", "\xE2\x80\xAEnnA", false},
      {"right-to-left isolate", "\xE2\x81\xA7", false},
      {"right-to-left mark", "\xE2\x80\x8F", false},
      {"Arabic letter mark", "\xD8\x9C", false},
      {"line separator", "\xE2\x80\xA8", false},
      {"paragraph separator", "\xE2\x80\xA9", false},
      {"a byte that is no UTF-8", "Ann\xFF", false},
      {"a sequence cut short", "Ann\xE2\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPrintableText(c.bytes), c.printable) << c.what;
}

}  // namespace
}  // namespace tavik
