#include "view/scene_pictures.h"

#include <QString>

namespace tavik {

namespace {

// Loaded opaque, in the format the back buffer has, so drawing one is a copy.
QImage Picture(const char* Name) {
  QImage image(QStringLiteral(":/pictures/%1.bmp").arg(QLatin1String(Name)));
  Q_ASSERT_X(!image.isNull(), "Picture", Name);
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TScenePictures TScenePictures::Load() {
  return {Picture("imgBG"),       Picture("imgOpenProg"),  Picture("imgOpenProgUS"),
          Picture("imgClearList"), Picture("imgRunProg"),  Picture("imgSpd1"),
          Picture("imgSpd2"),      Picture("imgSpd3"),     Picture("imgBtnTurnam"),
          Picture("imgBGWiner"),   Picture("imgBtnAdd"),   Picture("imgBtnDel"),
          Picture("imgBtnEdit"),   Picture("imgBtnOk"),    Picture("imgBtnDelAll")};
}

QImage WindowIconPicture() { return QImage(QStringLiteral(":/pictures/icon.bmp")); }

}  // namespace tavik
