#pragma once

#include <stdexcept>
#include <string>

namespace tavik {

// A file-system failure while a program or the settings are read. what() is
// the text the player sees ("File not found", or the system's own words);
// Path() names the file.
class TFileError : public std::runtime_error {
 public:
  TFileError(std::string path, const std::string& message)
      : std::runtime_error(message), FilePath(std::move(path)) {}

  const std::string& Path() const { return FilePath; }

 private:
  std::string FilePath;
};

}  // namespace tavik
