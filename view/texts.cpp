#include "view/texts.h"

#include "core/name_text.h"

namespace tavik {

QString ProgramNameText(const TProgram& Program) {
  return QString::fromStdString(DecodeName(Program.Name.View()));
}

}  // namespace tavik
