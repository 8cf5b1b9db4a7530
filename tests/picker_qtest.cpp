// The program picker, driven by clicks on its lists and picture buttons:
// where it looks, what add, remove, edit, accept and clear all do, and what
// outlives the panel.
#include <QDesktopServices>
#include <QLineEdit>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "view/texts.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

// Three programs of different names in the fixture's directory.
bool WriteThree(TWindowFixture& W) {
  return W.Write("a.prg", "Alpha", kSitterCode) && W.Write("b.prg", "Beta", kSitterCode) &&
         W.Write("c.prg", "Gamma", kFloodCode);
}

QString Canonical(const QString& Path) { return QFileInfo(Path).canonicalFilePath(); }

}  // namespace

// Takes the place of the desktop for file URLs, so that nothing is started.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Urls;
 public slots:
  void open(const QUrl& Url) { Urls << Url; }
};

class TPickerTest : public QObject {
  Q_OBJECT

 private slots:
  // The lists start in the directory the game was started from; the
  // directory list leads into its subdirectories and back, and the file list
  // follows with the program files only.
  void listsFollowTheDirectory() {
    QTemporaryDir tree;
    const QDir top(tree.path());
    for (const char* dir : {"alpha", "beta", "folder.prg"}) QVERIFY(top.mkdir(dir));
    QVERIFY(WriteProgram(top.filePath("a.prg"), "A", kSitterCode));
    QVERIFY(WriteProgram(top.filePath("c.prg"), "C", kSitterCode));
    QVERIFY(WriteProgram(top.filePath("notes.txt"), "N", kSitterCode));
    QVERIFY(WriteProgram(top.filePath("a.prg.bak"), "B", kSitterCode));
    QVERIFY(WriteProgram(top.filePath("alpha/x.prg"), "X", kSitterCode));

    TWindowFixture w(tree.path());
    TfrmMain& frm = w.frm();
    QCOMPARE(Canonical(frm.PickerDirectory()), Canonical(tree.path()));
    QCOMPARE(Control<QComboBox>(frm, "drvBox")->itemText(0), QDir::rootPath());
    QCOMPARE(Texts(Control<QListWidget>(frm, "fileBox")), (QStringList{"a.prg", "c.prg"}));
    const int here = DirRowOf(Control<QListWidget>(frm, "dirList"), tree.path());
    QVERIFY(here >= 0);
    QCOMPARE(Control<QListWidget>(frm, "dirList")->currentRow(), here);
    for (const char* dir : {"alpha", "beta", "folder.prg"}) {
      QVERIFY2(DirRowOf(Control<QListWidget>(frm, "dirList"), top.filePath(dir)) > here, dir);
    }

    QVERIFY(OpenPicker(frm));
    QVERIFY(DoubleClickItem(Control<QListWidget>(frm, "dirList"),
                            DirRowOf(Control<QListWidget>(frm, "dirList"), top.filePath("alpha"))));
    QCOMPARE(Canonical(frm.PickerDirectory()), Canonical(top.filePath("alpha")));
    QCOMPARE(Texts(Control<QListWidget>(frm, "fileBox")), QStringList{"x.prg"});

    // Back up by the way the list shows, then into beta with the keyboard.
    QVERIFY(DoubleClickItem(Control<QListWidget>(frm, "dirList"),
                            DirRowOf(Control<QListWidget>(frm, "dirList"), tree.path())));
    QCOMPARE(Texts(Control<QListWidget>(frm, "fileBox")), (QStringList{"a.prg", "c.prg"}));
    QVERIFY(ClickItem(Control<QListWidget>(frm, "dirList"),
                      DirRowOf(Control<QListWidget>(frm, "dirList"), top.filePath("beta"))));
    QCOMPARE(Texts(Control<QListWidget>(frm, "fileBox")),
             (QStringList{"a.prg", "c.prg"}));  // a click only selects
    QTest::keyClick(Control<QListWidget>(frm, "dirList"), Qt::Key_Return);
    QCOMPARE(Canonical(frm.PickerDirectory()), Canonical(top.filePath("beta")));
    QCOMPARE(Control<QListWidget>(frm, "fileBox")->count(), 0);

    // Choosing the root volume takes the lists there.
    emit Control<QComboBox>(frm, "drvBox")->activated(0);
    QCOMPARE(frm.PickerDirectory(), QDir::rootPath());
    QCOMPARE(DirRowOf(Control<QListWidget>(frm, "dirList"), QDir::rootPath()), 0);
  }

  // The chosen list and the place the lists show outlive the panel.
  void closingKeepsTheChoice() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    QVERIFY(Choose(frm, w.Dir.path(), {"c.prg", "a.prg"}));
    QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"),
                      RowOf(Control<QListWidget>(frm, "fileBox"), "b.prg")));
    const QStringList paths = ChosenPaths(w.session());
    QCOMPARE(paths, (QStringList{w.PathOf("c.prg"), w.PathOf("a.prg")}));

    Press(frm, frm.OpenButtonRect);
    QCOMPARE(w.session().PickerShown, 0);
    QVERIFY(PickerControlsVisible(frm, false));
    Press(frm, frm.OpenButtonRect);
    QVERIFY(PickerControlsVisible(frm, true));
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), (QStringList{"c.prg", "a.prg"}));
    QCOMPARE(ChosenPaths(w.session()), paths);
    QCOMPARE(frm.PickerDirectory(), w.Dir.path());
    QCOMPARE(Control<QListWidget>(frm, "fileBox")->currentItem()->text(), QStringLiteral("b.prg"));
    QCOMPARE(w.game().ProgramCount, 0);
  }

  // Each addition is an entry of its own, and each accepted entry a program
  // slot with its own colour.
  void addSameFileThrice_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("add button") << false;
    QTest::newRow("double click") << true;
  }
  void addSameFileThrice() {
    QFETCH(bool, doubleClick);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    QVERIFY(OpenPicker(frm));
    frm.SetPickerDirectory(w.Dir.path());
    const int row = RowOf(Control<QListWidget>(frm, "fileBox"), "b.prg");
    for (int i = 0; i < 3; ++i) {
      if (doubleClick) {
        QVERIFY(DoubleClickItem(Control<QListWidget>(frm, "fileBox"), row));
      } else {
        QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"), row));
        ClickButton(Control(frm, "imgBtnAdd"));
      }
    }
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), QStringList(3, "b.prg"));
    QCOMPARE(ChosenPaths(w.session()), QStringList(3, w.PathOf("b.prg")));

    ClickButton(Control(frm, "imgBtnOk"));
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QCOMPARE(SW.PickerShown, 0);
    QCOMPARE(LoadedNames(S), QStringList(3, "Beta"));
    for (int k = 1; k <= 3; ++k) QCOMPARE(S.Programs[k].Color, S.Palette[k]);
    QVERIFY(S.Palette[1] != S.Palette[2] && S.Palette[2] != S.Palette[3] &&
            S.Palette[1] != S.Palette[3]);
  }

  // A picture button clicks on a press and release of the left button over
  // it, and on nothing else.
  void pictureButtonClick_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("added");
    QTest::newRow("left, released over it") << Qt::LeftButton << QPoint(31, 31) << 1;
    QTest::newRow("left, released beside it") << Qt::LeftButton << QPoint(32, 10) << 0;
    QTest::newRow("right") << Qt::RightButton << QPoint(16, 16) << 0;
    QTest::newRow("middle") << Qt::MiddleButton << QPoint(16, 16) << 0;
  }
  void pictureButtonClick() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, added);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    QVERIFY(OpenPicker(frm));
    frm.SetPickerDirectory(w.Dir.path());
    QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"), 0));
    QTest::mousePress(Control(frm, "imgBtnAdd"), button, {}, QPoint(0, 0));
    QTest::mouseRelease(Control(frm, "imgBtnAdd"), button, {}, releaseAt);
    QCOMPARE(int(w.session().PathCount), added);
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), added);
  }

  // With no file selected, add adds nothing.
  void addWithoutSelection_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("nothing clicked yet") << "fresh";
    QTest::newRow("selection taken back") << "deselected";
    QTest::newRow("file list moved on") << "moved";
  }
  void addWithoutSelection() {
    QFETCH(QString, how);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    QVERIFY(QDir(w.Dir.path()).mkdir("empty"));
    QVERIFY(OpenPicker(frm));
    frm.SetPickerDirectory(w.Dir.path());
    if (how == "deselected") {
      QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"), 0));
      QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"), 0, Qt::ControlModifier));
      QVERIFY(Control<QListWidget>(frm, "fileBox")->currentItem());  // current, but not selected
    } else if (how == "moved") {
      QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"), 0));
      QVERIFY(DoubleClickItem(Control<QListWidget>(frm, "dirList"),
                              DirRowOf(Control<QListWidget>(frm, "dirList"), w.PathOf("empty"))));
    }
    ClickButton(Control(frm, "imgBtnAdd"));
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), 0);
    QCOMPARE(w.session().PathCount, 0);
  }

  // Thirty entries fill the list; then add is ignored, whichever way it
  // comes, until an entry is removed.
  void fullList_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("add button") << false;
    QTest::newRow("double click") << true;
  }
  void fullList() {
    QFETCH(bool, doubleClick);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    QVERIFY(Choose(frm, w.Dir.path(), QStringList(30, "a.prg")));
    QCOMPARE(w.session().PathCount, 30);
    auto add = [&](const QString& name) {
      const int row = RowOf(Control<QListWidget>(frm, "fileBox"), name);
      if (doubleClick) return DoubleClickItem(Control<QListWidget>(frm, "fileBox"), row);
      const bool clicked = ClickItem(Control<QListWidget>(frm, "fileBox"), row);
      ClickButton(Control(frm, "imgBtnAdd"));
      return clicked;
    };
    QVERIFY(add("b.prg"));
    QCOMPARE(w.session().PathCount, 30);
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), 30);
    QVERIFY(!Texts(Control<QListWidget>(frm, "lstProgs")).contains("b.prg"));

    QVERIFY(ClickItem(Control<QListWidget>(frm, "lstProgs"), 29));
    ClickButton(Control(frm, "imgBtnDel"));
    QCOMPARE(w.session().PathCount, 29);
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), 29);
    QVERIFY(add("b.prg"));
    QCOMPARE(w.session().PathCount, 30);
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->item(29)->text(), QStringLiteral("b.prg"));
    QCOMPARE(ChosenPaths(w.session()).last(), w.PathOf("b.prg"));
  }

  // Removing an entry moves every later path up, so each entry still names
  // its own file; the loaded programs wait for the next accept, which numbers
  // and colours them in the new order.
  void removeMovesLaterPathsUp_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("first") << 0 << QStringList{"b.prg", "c.prg"} << QStringList{"Beta", "Gamma"};
    QTest::newRow("middle") << 1 << QStringList{"a.prg", "c.prg"} << QStringList{"Alpha", "Gamma"};
    QTest::newRow("last") << 2 << QStringList{"a.prg", "b.prg"} << QStringList{"Alpha", "Beta"};
  }
  void removeMovesLaterPathsUp() {
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(QStringList, names);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(WriteThree(w));
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"a.prg", "b.prg", "c.prg"}));
    QVERIFY(OpenPicker(frm));

    QVERIFY(ClickItem(Control<QListWidget>(frm, "lstProgs"), row));
    ClickButton(Control(frm, "imgBtnDel"));
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), left);
    QStringList paths;
    for (const QString& name : left) paths << w.PathOf(name);
    QCOMPARE(ChosenPaths(SW), paths);
    QCOMPARE(LoadedNames(S), (QStringList{"Alpha", "Beta", "Gamma"}));

    ClickButton(Control(frm, "imgBtnOk"));
    QCOMPARE(LoadedNames(S), names);
    QCOMPARE(S.Programs[1].Color, S.Palette[1]);
    QCOMPARE(S.Programs[2].Color, S.Palette[2]);
  }

  void removeWithoutSelection_data() {
    QTest::addColumn<QString>("before");
    QTest::newRow("nothing clicked") << "";
    QTest::newRow("selection taken back") << "deselect";
    QTest::newRow("second press after a removal") << "remove";
  }
  void removeWithoutSelection() {
    QFETCH(QString, before);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    if (before == "remove") {
      QVERIFY(Choose(frm, w.Dir.path(), {"c.prg", "a.prg", "b.prg"}));
      QVERIFY(ClickItem(Control<QListWidget>(frm, "lstProgs"), 0));
      ClickButton(Control(frm, "imgBtnDel"));  // removes c.prg and leaves nothing chosen for removal
    } else {
      QVERIFY(Choose(frm, w.Dir.path(), {"a.prg", "b.prg"}));
    }
    if (before == "deselect") {
      QVERIFY(ClickItem(Control<QListWidget>(frm, "lstProgs"), 1));
      QVERIFY(ClickItem(Control<QListWidget>(frm, "lstProgs"), 1, Qt::ControlModifier));
    }
    ClickButton(Control(frm, "imgBtnDel"));
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), (QStringList{"a.prg", "b.prg"}));
    QCOMPARE(ChosenPaths(w.session()), (QStringList{w.PathOf("a.prg"), w.PathOf("b.prg")}));
  }

  // Edit opens what the list with the keyboard focus points at; the picture
  // button itself never takes the focus.
  void editByFocus_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("opened");  // a file of the fixture's directory, or none
    QTest::newRow("file list") << "file list" << "b.prg";
    QTest::newRow("chosen list, file list elsewhere") << "chosen list" << "b.prg";
    QTest::newRow("chosen list, nothing selected") << "chosen list, no selection" << "";
    QTest::newRow("drive list") << "drive list" << "";
    QTest::newRow("directory list") << "directory list" << "";
  }
  void editByFocus() {
    QFETCH(QString, focus);
    QFETCH(QString, opened);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    QVERIFY(QDir(w.Dir.path()).mkdir("other"));
    QVERIFY(WriteProgram(w.PathOf("other/b.prg"), "Other", kSitterCode));
    QVERIFY(Choose(frm, w.Dir.path(), {"a.prg", "b.prg"}));
    QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"),
                      RowOf(Control<QListWidget>(frm, "fileBox"), "b.prg")));  // a file is selected

    QWidget* focused = nullptr;
    if (focus == "file list") {
      focused = Control<QListWidget>(frm, "fileBox");
    } else if (focus.startsWith("chosen list")) {
      // The file list moves to a directory with a file of the same name.
      QVERIFY(DoubleClickItem(Control<QListWidget>(frm, "dirList"),
                              DirRowOf(Control<QListWidget>(frm, "dirList"), w.PathOf("other"))));
      if (focus == "chosen list") {
        QVERIFY(ClickItem(Control<QListWidget>(frm, "lstProgs"), 1));
      } else {
        Control<QListWidget>(frm, "lstProgs")->setFocus();
      }
      focused = Control<QListWidget>(frm, "lstProgs");
    } else if (focus == "drive list") {
      Control<QComboBox>(frm, "drvBox")->setFocus();
      focused = Control<QComboBox>(frm, "drvBox");
    } else {
      QVERIFY(ClickItem(Control<QListWidget>(frm, "dirList"),
                        Control<QListWidget>(frm, "dirList")->currentRow()));
      focused = Control<QListWidget>(frm, "dirList");
    }
    QVERIFY(focused->hasFocus());
    ClickButton(Control(frm, "imgBtnEdit"));
    QVERIFY(focused->hasFocus());
    QCOMPARE(w.Opened, opened.isEmpty() ? QStringList() : QStringList{w.PathOf(opened)});
  }

  // A desktop with no application for program files: an error box that
  // names the file; the picker stays as it was.
  void editWithoutAnEditorSaysSo() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    w.EditorFound = false;
    QVERIFY(WriteThree(w));
    QVERIFY(Choose(frm, w.Dir.path(), {"a.prg"}));
    QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"),
                      RowOf(Control<QListWidget>(frm, "fileBox"), "b.prg")));
    ClickButton(Control(frm, "imgBtnEdit"));
    QCOMPARE(w.Opened, QStringList{w.PathOf("b.prg")});
    QCOMPARE(w.Errors, QStringList{TWindowTexts::NoEditor(w.PathOf("b.prg"))});
    QVERIFY(w.session().PickerShown);
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), QStringList{"a.prg"});

    w.EditorFound = true;  // and nothing said when one opens it
    ClickButton(Control(frm, "imgBtnEdit"));
    QCOMPARE(w.Errors.size(), 1);
  }

  // The editor gets the path as it is, as one argument, whatever it holds.
  void editPassesNamesUnchanged_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fromChosenList");
    for (const char* name : {"two words.prg", "it's \"quoted\".prg", "semi;colon.prg",
                             "-dash.prg", "$(touch x) & y.prg", "ünïcode.prg"}) {
      QTest::addRow("%s, file list", name) << QString::fromUtf8(name) << false;
      QTest::addRow("%s, chosen list", name) << QString::fromUtf8(name) << true;
    }
  }
  void editPassesNamesUnchanged() {
    QFETCH(QString, name);
    QFETCH(bool, fromChosenList);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(w.Write(name, "Odd", kSitterCode));
    QVERIFY(w.Write("plain.prg", "Plain", kSitterCode));
    QVERIFY(Choose(frm, w.Dir.path(), {"plain.prg", name}));
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->item(1)->text(), name);
    QVERIFY(ClickItem(
        fromChosenList ? Control<QListWidget>(frm, "lstProgs") : Control<QListWidget>(frm, "fileBox"),
        fromChosenList ? 1 : RowOf(Control<QListWidget>(frm, "fileBox"), name)));
    ClickButton(Control(frm, "imgBtnEdit"));
    QCOMPARE(w.Opened, QStringList{w.PathOf(name)});
  }

  // The desktop gets the file as a file URL, which no character of its name
  // can turn into another file, an option or a command.
  void desktopEditorGetsFileUrl_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"two words.prg", "it's \"quoted\".prg", "semi;colon.prg", "-dash.prg",
                             "hash#1.prg", "per%20cent.prg", "what?.prg", "ünïcode.prg"}) {
      QTest::newRow(name) << QString::fromUtf8(name);
    }
  }
  void desktopEditorGetsFileUrl() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    TfrmMain::DesktopEditor(QFile::encodeName(path));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.Urls.size(), 1);
    QVERIFY(catcher.Urls[0].isLocalFile());
    QCOMPARE(catcher.Urls[0].toLocalFile(), path);
  }

  // A file that cannot be read stops the loading: one error box, the files
  // before it loaded and counted, the panel and the chosen list as they were.
  void acceptStopsAtUnreadableFile_data() {
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QStringList>("loaded");
    QTest::newRow("first") << "a.prg" << QStringList{};
    QTest::newRow("middle") << "b.prg" << QStringList{"Alpha"};
    QTest::newRow("last") << "c.prg" << QStringList{"Alpha", "Beta"};
  }
  void acceptStopsAtUnreadableFile() {
    QFETCH(QString, missing);
    QFETCH(QStringList, loaded);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(WriteThree(w));
    // All three were loaded once, so a stale slot would show.
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"a.prg", "b.prg", "c.prg"}));
    QCOMPARE(S.ProgramCount, 3);
    QVERIFY(OpenPicker(frm));
    const QStringList paths = ChosenPaths(SW);
    QVERIFY(QFile::remove(w.PathOf(missing)));

    ClickButton(Control(frm, "imgBtnOk"));
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains(w.PathOf(missing)), qPrintable(w.Errors[0]));
    QCOMPARE(LoadedNames(S), loaded);
    QCOMPARE(SW.PickerShown, 1);
    QVERIFY(PickerControlsVisible(frm, true));
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), (QStringList{"a.prg", "b.prg", "c.prg"}));
    QCOMPARE(ChosenPaths(SW), paths);

    // Start plays only what was loaded.
    Press(frm, frm.StartButtonRect);
    QCOMPARE(SW.Running, loaded.isEmpty() ? 0 : 1);
    QCOMPARE(MachinesOf(S), int(loaded.size()));
  }

  // Accept with nothing chosen unloads every program and closes the panel.
  void acceptEmptyList() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"a.prg"}));
    QVERIFY(OpenPicker(frm));
    QVERIFY(ClickItem(Control<QListWidget>(frm, "lstProgs"), 0));
    ClickButton(Control(frm, "imgBtnDel"));
    ClickButton(Control(frm, "imgBtnOk"));
    QCOMPARE(w.session().PickerShown, 0);
    QCOMPARE(w.game().ProgramCount, 0);
    QVERIFY(w.Errors.isEmpty());
    Press(frm, frm.StartButtonRect);
    QCOMPARE(w.session().Running, 0);
  }

  // Clear all with no match empties the choice and the arena; the panel
  // stays open.
  void clearAllWithoutMatch() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(WriteThree(w));
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"a.prg", "c.prg"}));
    Press(frm, frm.StartButtonRect);
    frm.tmrMainTimer();
    Press(frm, frm.ClearButtonRect);  // the match ends, the programs stay
    QVERIFY(OpenPicker(frm));

    MarkBackBuffer(frm);
    ClickButton(Control(frm, "imgBtnDelAll"));
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), 0);
    QCOMPARE(SW.PathCount, 0);
    QCOMPARE(S.ProgramCount, 0);
    QCOMPARE(SW.PickerShown, 1);
    QVERIFY(PickerControlsVisible(frm, true));
    QCOMPARE(MachinesOf(S), 0);
    QVERIFY(!BackBufferMarked(frm));
  }

  // Start with the panel open closes it and plays the accepted programs;
  // the choice made since stays in the list.
  void startClosesThePanel() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(WriteThree(w));
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"a.prg", "b.prg"}));
    QVERIFY(Choose(frm, w.Dir.path(), {"c.prg"}));

    Press(frm, frm.StartButtonRect);
    QCOMPARE(SW.PickerShown, 0);
    QVERIFY(PickerControlsVisible(frm, false));
    QCOMPARE(SW.Running, 1);
    QCOMPARE(LoadedNames(S), (QStringList{"Alpha", "Beta"}));
    QCOMPARE(MachinesOf(S, 1), 1);
    QCOMPARE(MachinesOf(S, 2), 1);
    QCOMPARE(MachinesOf(S), 2);
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), (QStringList{"a.prg", "b.prg", "c.prg"}));
  }

  // Closing without accept: the programs stay as the last accept loaded
  // them, the list shows the new choice.
  void closeWithoutAccept() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(WriteThree(w));
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"a.prg", "b.prg"}));
    QVERIFY(OpenPicker(frm));
    QVERIFY(ClickItem(Control<QListWidget>(frm, "lstProgs"), 0));
    ClickButton(Control(frm, "imgBtnDel"));
    QVERIFY(Choose(frm, w.Dir.path(), {"c.prg"}));
    Press(frm, frm.OpenButtonRect);

    QCOMPARE(SW.PickerShown, 0);
    QCOMPARE(LoadedNames(S), (QStringList{"Alpha", "Beta"}));
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), (QStringList{"b.prg", "c.prg"}));
    QCOMPARE(ChosenPaths(SW), (QStringList{w.PathOf("b.prg"), w.PathOf("c.prg")}));
  }

  // A tournament started with the panel open closes it, as start does: the
  // result box is then the player's to read, with no list over it, and no
  // accept can change the programs it names.
  void tournamentClosesThePanel() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(w.Write("phalanx.prg", "Phalanx", kPhalanxCode));
    QVERIFY(WriteThree(w));
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"phalanx.prg", "a.prg"}));
    QVERIFY(Choose(frm, w.Dir.path(), {"c.prg"}));

    frm.FixedSeed = 5;
    Press(frm, frm.TournamentButtonRect);
    QCOMPARE(SW.ResultShown, 1);
    QCOMPARE(SW.PickerShown, 0);
    QVERIFY(PickerControlsVisible(frm, false));
    // What the window shows is the picture of the result, nothing over it.
    const QRect box(frm.BufferWidth / 2 - 200, frm.BufferHeight / 2 - 100, 400, 200);
    const QImage shown = frm.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shown.copy(box) == frm.BackBuffer.copy(box));
    QCOMPARE(LoadedNames(S), (QStringList{"Phalanx", "Alpha"}));
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), (QStringList{"phalanx.prg", "a.prg", "c.prg"}));
  }

  // A program just accepted has not played: its generation column reads as
  // in a fresh game, whatever the slot's last program reached.
  void acceptedProgramHasNoGenerationYet() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    QVERIFY(WriteThree(w));
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"c.prg"}));  // the flood
    Press(frm, frm.StartButtonRect);
    for (int i = 0; i < 200 && S.Programs[1].MaxGeneration < 3; ++i) frm.tmrMainTimer();
    QVERIFY(S.Programs[1].MaxGeneration >= 3);
    Press(frm, frm.ClearButtonRect);
    Press(frm, frm.ClearButtonRect);  // no match now: the list empties
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"a.prg"}));
    QCOMPARE(S.Programs[1].MaxGeneration, 0);

    TWindowFixture fresh;
    QVERIFY(ChooseAndAccept(fresh.frm(), w.Dir.path(), {"a.prg"}));
    const QRect generation(662, 30, 710 - 662, 15);  // row 1
    QVERIFY(frm.BackBuffer.copy(generation) == fresh.frm().BackBuffer.copy(generation));
  }

  // The lists keep the row heights the panel was laid out with, whatever
  // the font and the style: 16 pixels in the directory list, 13 in the file
  // and chosen lists.
  void listRowHeights_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("height");
    QTest::newRow("dirList") << "dirList" << 16;
    QTest::newRow("fileBox") << "fileBox" << 13;
    QTest::newRow("lstProgs") << "lstProgs" << 13;
  }
  void listRowHeights() {
    QFETCH(QString, list);
    QFETCH(int, height);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    for (const char* dir : {"one", "two", "three"}) QVERIFY(QDir(w.Dir.path()).mkdir(dir));
    QVERIFY(Choose(frm, w.Dir.path(), {"a.prg", "b.prg", "c.prg"}));
    QListWidget* widget = list == "dirList"   ? Control<QListWidget>(frm, "dirList")
                          : list == "fileBox" ? Control<QListWidget>(frm, "fileBox")
                                              : Control<QListWidget>(frm, "lstProgs");
    QVERIFY(widget->count() >= 3);
    for (int row = 0; row + 1 < widget->count(); ++row) {
      const QRect here = widget->visualItemRect(widget->item(row));
      QCOMPARE(here.height(), height);
      QCOMPARE(widget->visualItemRect(widget->item(row + 1)).top() - here.top(), height);
    }
  }

  // The drive, directory, file and chosen lists are sky blue, the drive list
  // too, though it is a box that cannot be typed in; a press on its field
  // opens its list.
  void listsAreSkyBlue_data() {
    QTest::addColumn<QString>("list");
    for (const char* list : {"drvBox", "dirList", "fileBox", "lstProgs"}) QTest::newRow(list) << list;
  }
  void listsAreSkyBlue() {
    QFETCH(QString, list);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(OpenPicker(frm));
    QWidget* widget = list == "drvBox"    ? static_cast<QWidget*>(Control<QComboBox>(frm, "drvBox"))
                      : list == "dirList" ? Control<QListWidget>(frm, "dirList")
                      : list == "fileBox" ? Control<QListWidget>(frm, "fileBox")
                                          : Control<QListWidget>(frm, "lstProgs");
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Away from the frame, the texts and the drop-down arrow.
    const QPoint inside(widget->width() / 2, widget->height() / 2);
    QCOMPARE(QColor(shown.pixel(inside)).name(), QColor(166, 202, 240).name());
    if (widget == Control<QComboBox>(frm, "drvBox")) {
      QTest::mouseClick(static_cast<QWidget*>(Control<QComboBox>(frm, "drvBox")->lineEdit()), Qt::LeftButton,
                        {}, inside);
      QVERIFY(Control<QComboBox>(frm, "drvBox")->view()->isVisible());
      Control<QComboBox>(frm, "drvBox")->hidePopup();
    }
  }

  // A double click anywhere in the file list adds the selected file, on the
  // empty space below the names as well; with no file selected it adds
  // nothing.
  void doubleClickAnywhereInFileList_data() {
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("onName");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("on the selected name") << true << true << QStringList{"b.prg"};
    QTest::newRow("below the names") << true << false << QStringList{"b.prg"};
    QTest::newRow("below the names, nothing selected") << false << false << QStringList{};
  }
  void doubleClickAnywhereInFileList() {
    QFETCH(bool, select);
    QFETCH(bool, onName);
    QFETCH(QStringList, added);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    QVERIFY(OpenPicker(frm));
    frm.SetPickerDirectory(w.Dir.path());
    const int row = RowOf(Control<QListWidget>(frm, "fileBox"), "b.prg");
    if (select) QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"), row));
    QWidget* viewport = Control<QListWidget>(frm, "fileBox")->viewport();
    const QPoint at = onName ? Control<QListWidget>(frm, "fileBox")
                                   ->visualItemRect(Control<QListWidget>(frm, "fileBox")->item(row))
                                   .center()
                             : QPoint(viewport->width() / 2, viewport->height() - 10);
    QVERIFY(!onName || Control<QListWidget>(frm, "fileBox")->itemAt(at) ==
                           Control<QListWidget>(frm, "fileBox")->item(row));
    QVERIFY(onName || Control<QListWidget>(frm, "fileBox")->itemAt(at) == nullptr);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), added);
    QCOMPARE(int(w.session().PathCount), int(added.size()));
  }

  // The lists follow the disk: a file saved, renamed or deleted in the
  // directory (by the editor, say) shows at once, and the selection stays
  // where its file still exists.
  void listsFollowTheDisk() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    QVERIFY(OpenPicker(frm));
    frm.SetPickerDirectory(w.Dir.path());
    QCOMPARE(Control<QFileSystemWatcher>(frm, "FolderWatcher")->directories(), QStringList{w.Dir.path()});
    QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"),
                      RowOf(Control<QListWidget>(frm, "fileBox"), "c.prg")));

    QVERIFY(w.Write("d.prg", "Delta", kSitterCode));
    QVERIFY(QFile::rename(w.PathOf("a.prg"), w.PathOf("e.prg")));
    QVERIFY(QFile::remove(w.PathOf("b.prg")));
    QVERIFY(QDir(w.Dir.path()).mkdir("sub"));
    // The system has queued the watcher's news; handing it over takes no
    // waiting.
    QCoreApplication::processEvents();
    QCOMPARE(Texts(Control<QListWidget>(frm, "fileBox")), (QStringList{"c.prg", "d.prg", "e.prg"}));
    QVERIFY(DirRowOf(Control<QListWidget>(frm, "dirList"), w.PathOf("sub")) >= 0);
    QCOMPARE(Control<QListWidget>(frm, "fileBox")->currentItem()->text(), QStringLiteral("c.prg"));
    QVERIFY(Control<QListWidget>(frm, "fileBox")->currentItem()->isSelected());
    ClickButton(Control(frm, "imgBtnAdd"));
    QCOMPARE(ChosenPaths(w.session()), QStringList{w.PathOf("c.prg")});

    // The selected file deleted: nothing is selected, and add adds nothing.
    QVERIFY(QFile::remove(w.PathOf("c.prg")));
    QCoreApplication::processEvents();
    QCOMPARE(Texts(Control<QListWidget>(frm, "fileBox")), (QStringList{"d.prg", "e.prg"}));
    ClickButton(Control(frm, "imgBtnAdd"));
    QCOMPARE(w.session().PathCount, 1);

    // The directory itself deleted: the lists go up to its parent.
    QVERIFY(DoubleClickItem(Control<QListWidget>(frm, "dirList"),
                            DirRowOf(Control<QListWidget>(frm, "dirList"), w.PathOf("sub"))));
    QCOMPARE(frm.PickerDirectory(), w.PathOf("sub"));
    QCOMPARE(Control<QFileSystemWatcher>(frm, "FolderWatcher")->directories(), QStringList{w.PathOf("sub")});
    QVERIFY(QDir(w.PathOf("sub")).removeRecursively());
    QCoreApplication::processEvents();
    QCOMPARE(frm.PickerDirectory(), w.Dir.path());
    QCOMPARE(Texts(Control<QListWidget>(frm, "fileBox")), (QStringList{"d.prg", "e.prg"}));
    QCOMPARE(DirRowOf(Control<QListWidget>(frm, "dirList"), w.PathOf("sub")), -1);
  }

  // Opening the panel reads the directory again; the directory, the
  // selection and the chosen list stay as they were.
  void openingRereadsTheDirectory() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteThree(w));
    QVERIFY(Choose(frm, w.Dir.path(), {"a.prg"}));
    QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"),
                      RowOf(Control<QListWidget>(frm, "fileBox"), "b.prg")));
    Press(frm, frm.OpenButtonRect);
    QCOMPARE(w.session().PickerShown, 0);
    QFileSystemWatcher* const watcher = Control<QFileSystemWatcher>(frm, "FolderWatcher");
    watcher->removePaths(watcher->directories());  // as if no news came

    QVERIFY(QFile::remove(w.PathOf("a.prg")));
    QVERIFY(w.Write("z.prg", "Zeta", kSitterCode));
    Press(frm, frm.OpenButtonRect);
    QCOMPARE(frm.PickerDirectory(), w.Dir.path());
    QCOMPARE(Texts(Control<QListWidget>(frm, "fileBox")), (QStringList{"b.prg", "c.prg", "z.prg"}));
    QCOMPARE(Control<QListWidget>(frm, "fileBox")->currentItem()->text(), QStringLiteral("b.prg"));
    QVERIFY(Control<QListWidget>(frm, "fileBox")->currentItem()->isSelected());
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), QStringList{"a.prg"});
    QCOMPARE(Control<QFileSystemWatcher>(frm, "FolderWatcher")->directories(), QStringList{w.Dir.path()});
  }

  // A file whose name is no UTF-8 (Windows-1251 "Проба" from an old disk)
  // is listed under the name it reads as; add, edit and accept use its own
  // bytes, so it opens and loads. A UTF-8 file of the same shown name beside
  // it stays a file of its own.
  void namesThatAreNotUtf8_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("add button") << false;
    QTest::newRow("double click") << true;
  }
  void namesThatAreNotUtf8() {
    QFETCH(bool, doubleClick);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const QByteArray cp1251 = "\xcf\xf0\xee\xe1\xe0.prg";
    const QByteArray path = QFile::encodeName(w.Dir.path()) + '/' + cp1251;
    {
      std::ofstream file(path.toStdString(), std::ios::binary);
      file << "Old\nmov\n";
      QVERIFY(file.good());
    }
    // Qt's own removal of the directory cannot see the file either.
    const auto remove = qScopeGuard([&] { std::filesystem::remove(path.toStdString()); });
    QVERIFY(w.Write(QStringLiteral("Проба.prg"), "New", kSitterCode));
    QVERIFY(OpenPicker(frm));
    frm.SetPickerDirectory(w.Dir.path());
    QCOMPARE(Texts(Control<QListWidget>(frm, "fileBox")), QStringList(2, QStringLiteral("Проба.prg")));

    const QByteArray utf8Path = QFile::encodeName(w.PathOf(QStringLiteral("Проба.prg")));
    for (int row = 0; row < 2; ++row) {
      if (doubleClick) {
        QVERIFY(DoubleClickItem(Control<QListWidget>(frm, "fileBox"), row));
      } else {
        QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"), row));
        ClickButton(Control(frm, "imgBtnAdd"));
      }
    }
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), QStringList(2, QStringLiteral("Проба.prg")));
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QCOMPARE(SW.PathCount, 2);
    const QSet<QByteArray> chosen = {QByteArray::fromStdString(SW.ProgramPaths[1]),
                                     QByteArray::fromStdString(SW.ProgramPaths[2])};
    QCOMPARE(chosen, (QSet<QByteArray>{path, utf8Path}));

    // Edit hands over the bytes, from either list.
    const int oldRow = QByteArray::fromStdString(SW.ProgramPaths[1]) == path ? 0 : 1;
    QVERIFY(ClickItem(Control<QListWidget>(frm, "lstProgs"), oldRow));
    ClickButton(Control(frm, "imgBtnEdit"));
    QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"), oldRow));
    ClickButton(Control(frm, "imgBtnEdit"));
    QCOMPARE(w.OpenedBytes, (QList<QByteArray>{path, path}));

    ClickButton(Control(frm, "imgBtnOk"));
    QVERIFY2(w.Errors.isEmpty(), qPrintable(w.Errors.join('\n')));
    QCOMPARE(S.ProgramCount, 2);
    const QStringList names = LoadedNames(S);
    QCOMPARE(names.value(oldRow), QStringLiteral("Old"));
    QCOMPARE(names.value(1 - oldRow), QStringLiteral("New"));
  }

  // The desktop gets such a path as a file URL of the same bytes.
  void desktopEditorKeepsBytes() {
    const QByteArray path = "/tmp/\xcf\xf0\xee\xe1\xe0 1.prg";
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    TfrmMain::DesktopEditor(path);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.Urls.size(), 1);
    QCOMPARE(catcher.Urls[0].toEncoded(), QByteArray("file:///tmp/%CF%F0%EE%E1%E0%201.prg"));
    QCOMPARE(QByteArray::fromPercentEncoding(catcher.Urls[0].path(QUrl::FullyEncoded).toLatin1()),
             path);
  }
};

QTEST_MAIN(TPickerTest)
#include "picker_qtest.moc"
