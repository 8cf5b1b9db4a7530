#pragma once

#include <optional>
#include <string>

namespace tavik::cli {

struct TAsmOptions {
  std::string Source;
  std::optional<std::string> Out;  // without it, the program goes to standard output
};

struct TAsmResult {
  std::string Program;   // for standard output: the program file, byte for byte (empty with Out)
  std::string Warnings;  // for standard error: the checks' warnings at the source's lines
};

// Assembles a source (.tas) into the program file it stands for, written to
// Out (whole or not at all, never over the source) or handed back. A source
// that does not assemble throws TSourceErrors, and nothing is written.
TAsmResult RunAsm(const TAsmOptions& options);

// Writes a program file as a source: a label at every literal jump target
// and crt bound, and, before each line the game reads otherwise than it
// looks, that line and the checks' warnings about it as comments.
std::string RunDisasm(const std::string& path);

}  // namespace tavik::cli
