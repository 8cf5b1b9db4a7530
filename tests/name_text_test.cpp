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

}  // namespace
}  // namespace tavik
