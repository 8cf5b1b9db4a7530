#pragma once

#include <QString>

#include "core/game_state.h"

namespace tavik {

// The colour of every text in the window picture, and of the outlines drawn
// beside them.
inline constexpr std::uint32_t kWhite = RGB(255, 255, 255);

// The texts of the window picture.
inline const QString kStandingsHeader =
    QStringLiteral("Место      Имя программы      Процессы   Поколение");

// A program's name as the window shows it (stored bytes, decoded).
QString ProgramNameText(const TProgram& Program);

}  // namespace tavik
