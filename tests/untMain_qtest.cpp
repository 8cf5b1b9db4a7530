// The window as it opens: its frame, the game's defaults, the settings file
// of the current directory, and the first paint.

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "core/game_state.h"
#include "view/scene_pictures.h"
#include "window_fixture.h"
#include "window/untMain.h"

using namespace tavik;
using tavik::testing::Control;

namespace {

// Runs a test in a directory of its own and goes back when it ends, however
// it ends.
class TInDirectory {
 public:
  explicit TInDirectory(const QString& Path) : Saved(QDir::currentPath()) {
    Ok = QDir::setCurrent(Path);
  }
  ~TInDirectory() { QDir::setCurrent(Saved); }
  bool Ok = false;

 private:
  QString Saved;
};

// A window that records the error messages it would show.
struct TWindow {
  QStringList Errors;
  TfrmMain Frm{[this](QWidget*, const QString& Message) { Errors << Message; }};
};

const TButtonRect& RectByName(const TfrmMain& Frm, const QString& Name) {
  if (Name == "Open") return Frm.OpenButtonRect;
  if (Name == "Clear") return Frm.ClearButtonRect;
  if (Name == "Start") return Frm.StartButtonRect;
  if (Name == "Tournament") return Frm.TournamentButtonRect;
  if (Name == "Speed1") return Frm.Speed1ButtonRect;
  if (Name == "Speed2") return Frm.Speed2ButtonRect;
  return Frm.PauseButtonRect;
}

}  // namespace

class TStartupTest : public QObject {
  Q_OBJECT

  // What start-up sets, whatever the settings file did.
  static void CheckDefaults(TfrmMain& Frm) {
    QCOMPARE(Frm.windowTitle(), QStringLiteral("Tavik"));
    QCOMPARE(Frm.size(), QSize(710, 504));
    QCOMPARE(Frm.minimumSize(), QSize(710, 504));
    QCOMPARE(Frm.maximumSize(), QSize(710, 504));
    QVERIFY(!(Frm.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(Frm.windowFlags() & Qt::WindowMinimizeButtonHint);

    const TGameState& S = Frm.Game();

    const TSession& SW = Frm.Session();
    QCOMPARE(int(SW.Running), 0);
    QCOMPARE(int(SW.ResultShown), 0);
    QCOMPARE(int(SW.PickerShown), 0);
    QCOMPARE(int(S.Winner), 0);
    QCOMPARE(int(S.ProgramCount), 0);
    QCOMPARE(S.Palette[1], RGB(255, 0, 0));
    QCOMPARE(S.Palette[12], RGB(0, 0, 0));
    QCOMPARE(S.GridSize, 40);
    QCOMPARE(SW.CellSize, 10);
    QCOMPARE(int(SW.ArenaStyle), 2);
    for (int Y = 1; Y <= 40; ++Y)
      for (int X = 1; X <= 40; ++X) QVERIFY(S.Arena(X, Y).Free);

    QCOMPARE(Control<QComboBox>(Frm, "cboGameType")->currentText(), QStringLiteral("Большой"));
    QVERIFY(!Control<QComboBox>(Frm, "cboGameType")->isHidden());
    const QList<QWidget*> picker = {Control<QListWidget>(Frm, "dirList"),
                                    Control<QComboBox>(Frm, "drvBox"),
                                    Control<QListWidget>(Frm, "fileBox"),
                                    Control<QListWidget>(Frm, "lstProgs"),
                                    Control(Frm, "imgBtnAdd"),
                                    Control(Frm, "imgBtnDel"),
                                    Control(Frm, "imgBtnEdit"),
                                    Control(Frm, "imgBtnOk"),
                                    Control(Frm, "imgBtnDelAll")};
    for (QWidget* control : picker) QVERIFY(control->isHidden());

    QVERIFY(!Control<QTimer>(Frm, "tmrMain")->isActive());
    QVERIFY(!Control<QTimer>(Frm, "tmrTime")->isActive());
    QCOMPARE(Control<QTimer>(Frm, "tmrMain")->interval(), 200);
    QCOMPARE(Control<QTimer>(Frm, "tmrTime")->interval(), 1000);

    QCOMPARE(Frm.BufferWidth, 716);
    QCOMPARE(Frm.BufferHeight, 533);
    QCOMPARE(Frm.BackBuffer.size(), QSize(716, 533));
    QCOMPARE(Frm.BackBuffer.format(), QImage::Format_RGB32);
  }

  static QList<int> Delays(const TfrmMain& Frm) {
    QList<int> delays;
    for (const TOpcode op : kAllOpcodes) delays << Frm.Game().OpcodeDelay[op];
    return delays;
  }

 private slots:
  void defaults() {
    QTemporaryDir dir;
    TInDirectory in(dir.path());
    QVERIFY(in.Ok);
    TWindow w;
    CheckDefaults(w.Frm);
    QVERIFY(w.Errors.isEmpty());
  }

  void buttonRects_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::newRow("Open") << "Open" << 16 << 48;
    QTest::newRow("Clear") << "Clear" << 64 << 96;
    QTest::newRow("Start") << "Start" << 112 << 144;
    QTest::newRow("Tournament") << "Tournament" << 160 << 192;
    QTest::newRow("Speed1") << "Speed1" << 160 << 192;
    QTest::newRow("Speed2") << "Speed2" << 208 << 240;
    QTest::newRow("Pause") << "Pause" << 256 << 288;
  }
  void buttonRects() {
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(int, right);
    TWindow w;
    const TButtonRect& rect = RectByName(w.Frm, name);
    QCOMPARE(rect.Left, left);
    QCOMPARE(rect.Top, 432);
    QCOMPARE(rect.Right, right);
    QCOMPARE(rect.Bottom, 464);
  }

  // The delays come from tavik.ini in the current directory; without one
  // they are all 0 and nothing is said.
  void settingsFile_data() {
    QTest::addColumn<QByteArray>("ini");     // empty: no file
    QTest::addColumn<QList<int>>("delays");  // mov trn jmp scn crt cmp set add kll rnd
    QTest::newRow("no file") << QByteArray() << QList<int>(10, 0);
    QTest::newRow("some delays") << QByteArray("mov=5\r\njmp=7\r\nrnd=255\r\n")
                                 << QList<int>{5, 0, 7, 0, 0, 0, 0, 0, 0, 255};
    QTest::newRow("all delays")
        << QByteArray("mov=1\ntrn=2\njmp=3\nscn=4\ncrt=5\ncmp=6\nset=7\nadd=8\nkll=9\nrnd=10\n")
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  }
  void settingsFile() {
    QFETCH(QByteArray, ini);
    QFETCH(QList<int>, delays);
    QTemporaryDir dir;
    if (!ini.isEmpty()) {
      QFile file(dir.filePath("tavik.ini"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(ini);
    }
    TInDirectory in(dir.path());
    QVERIFY(in.Ok);
    TWindow w;
    QCOMPARE(Delays(w.Frm), delays);
    QVERIFY(w.Errors.isEmpty());
  }

  // A settings file that cannot be read: one message, then the window opens
  // as it always does. A directory cannot be read as a file, even by root.
  void unreadableSettingsFile() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("tavik.ini"));
    TInDirectory in(dir.path());
    QVERIFY(in.Ok);
    TWindow w;
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains("tavik.ini"), qPrintable(w.Errors[0]));
    CheckDefaults(w.Frm);
    QCOMPARE(Delays(w.Frm), QList<int>(10, 0));
  }

  // The first paint shows the idle scene of the back buffer; only the
  // arena-size list, a control of its own, lies over it.
  void firstPaint() {
    QTemporaryDir dir;
    TInDirectory in(dir.path());
    QVERIFY(in.Ok);
    TWindow w;
    w.Frm.show();
    const QImage shown = w.Frm.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(710, 504));

    QImage expected = w.Frm.BackBuffer.copy(0, 0, 710, 504);
    const QRect list = Control<QComboBox>(w.Frm, "cboGameType")->geometry();
    QCOMPARE(list, QRect(208, 445, 89, 21));
    QPainter(&expected).drawImage(list.topLeft(), shown.copy(list));
    QVERIFY(shown == expected);

    // And that is the idle scene: the open and tournament pictures, the
    // large arena with its black discs.
    const TScenePictures pictures = TScenePictures::Load();
    QVERIFY(shown.copy(16, 432, 32, 32) == pictures.OpenProg);
    QVERIFY(shown.copy(160, 432, 32, 32) == pictures.BtnTurnam);
    QCOMPARE(shown.pixel(10, 10), qRgb(180, 180, 180));
    QCOMPARE(shown.pixel(15, 15), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(405, 405), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(20, 20), qRgb(23, 52, 79));
    QVERIFY(w.Errors.isEmpty());
  }
};

QTEST_MAIN(TStartupTest)
#include "untMain_qtest.moc"
