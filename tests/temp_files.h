#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tavik::testing {

// A fresh directory for each test, removed with everything in it afterwards.
class TempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavik-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "cannot create a temporary directory";
    Dir = pattern;
  }

  void TearDown() override {
    std::error_code ignored;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ignored);
  }

  // The path of name inside the test's directory.
  std::string PathOf(std::string_view name) const { return (Dir / name).string(); }

  // Writes bytes, exactly as given, to a file of the test's directory.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = PathOf(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    EXPECT_TRUE(out) << "cannot write " << path;
    return path;
  }

  std::filesystem::path Dir;
};

// Shows control bytes in a failure message, so a case can be told apart.
inline std::string Visible(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\x1A': out += "\\x1A"; break;
      default: out += ch;
    }
  }
  return "\"" + out + "\"";
}

}  // namespace tavik::testing
