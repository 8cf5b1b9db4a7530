#include "files/source_lint.h"

#include <string>

namespace tavik {

namespace {

// The source's column for column `column` of the program file's line of an
// entry: the opcode, the first operand (from column 5) or the second (after
// the comma) as the source wrote them. Inside a .raw line, the same byte
// within the quotes.
int SourceColumn(const TSourcePlace& place, const std::string& line, int column) {
  if (place.Raw) return place.ColumnA + column;
  const std::size_t comma = line.find(',', 4);
  if (place.ColumnB > 0 && comma != std::string::npos && column > static_cast<int>(comma) + 1) return place.ColumnB;
  if (place.ColumnA > 0 && column >= 5) return place.ColumnA;
  return place.Column;
}

}  // namespace

std::vector<TLintWarning> LintSource(const TAssembly& source, const TProgram& program, int instructions) {
  TProgramText text;
  text.Name = source.NameLine;
  text.Lines = source.Lines;
  std::vector<TLintWarning> warnings = LintProgram(text, program, instructions);
  for (TLintWarning& w : warnings) {
    if (w.Entry >= 1 && w.Entry <= static_cast<int>(source.Places.size())) {
      const std::size_t at = static_cast<std::size_t>(w.Entry - 1);
      w.Column = SourceColumn(source.Places[at], source.Lines[at], w.Column);
      w.Line = source.Places[at].Line;
    } else {
      // The name: where .name gave it, or the top of the source.
      w.Line = source.NameSourceLine > 0 ? source.NameSourceLine : 1;
      w.Column = 1;
    }
  }
  return warnings;
}

}  // namespace tavik
