#pragma once

#include <QString>

#include "core/records.h"

namespace tavik {

// The texts of the window picture.
inline const QString kStandingsHeader =
    QStringLiteral("Место      Имя программы      Процессы   Поколение");

// A program's name as the window shows it (stored bytes, decoded).
QString ProgramNameText(const TProgram& Program);

}  // namespace tavik
