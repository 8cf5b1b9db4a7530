#include <QtTest>

#include "window/untMain.h"

using namespace tavik;

class TStartupTest : public QObject {
  Q_OBJECT
 private slots:
  void opensIdle() {
    TfrmMain frm;
    frm.show();
    QCOMPARE(frm.windowTitle(), QStringLiteral("Tavik"));
    QCOMPARE(frm.Game().GridSize, 40);
  }
};

QTEST_MAIN(TStartupTest)
#include "untMain_qtest.moc"
