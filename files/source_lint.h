#pragma once

#include <vector>

#include "files/program_lint.h"
#include "files/source_assembler.h"

namespace tavik {

// The checks of a program file, made on the program a source stands for and
// reported at the source's own lines: each warning's line and column are
// where the entry (or the operand it is about) was written, or the .name.
std::vector<TLintWarning> LintSource(const TAssembly& source, const TProgram& program, int instructions);

}  // namespace tavik
