#pragma once

#include <QImage>

namespace tavik {

// The window's pictures, as the scene draws them.
struct TScenePictures {
  QImage BG, OpenProg, OpenProgUS, ClearList, RunProg, Spd1, Spd2, Spd3, BtnTurnam, BGWiner,
      BtnAdd, BtnDel, BtnEdit, BtnOk, BtnDelAll;

  // The pictures built into the program.
  static TScenePictures Load();
};

// The window's icon, built into the program.
QImage WindowIconPicture();

}  // namespace tavik
