#pragma once

#include <string>
#include <vector>

#include "files/program_lint.h"

namespace tavik::cli {

// Every warning about a settings file, in the order of its lines: a line
// that sets no delay although it looks meant to (a key in upper case,
// indented, misspelt), one that sets a delay other than it looks ("movement=7"
// sets mov to 0), and a value that is no delay from 0 to 255 as written.
// Comments, headings and blank lines are quiet. Entry is 0 in each warning.
// The file is read as the game reads it, each line to where the game stops
// reading; a file-system failure throws TFileError.
std::vector<TLintWarning> LintSettings(const std::string& path);

}  // namespace tavik::cli
