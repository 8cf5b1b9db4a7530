// The window's texts: Russian as the game wrote them, English through Qt's
// translation system in every other locale, and in both languages every
// text inside its place in the picture.
#include <QComboBox>
#include <QXmlStreamReader>
#include <QFontInfo>
#include <QStyleOptionComboBox>
#include <QtTest>
#include <limits>
#include <memory>

#include "shown_game.h"
#include "language.h"
#include "view/scene.h"
#include "view/texts.h"
#include "window/untMain.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

// The window's pictures, all black: whatever is not black in a frame drawn
// with them is a text or one of the scene's shapes.
TScenePictures BlackPictures() {
  TScenePictures p = TScenePictures::Load();
  for (QImage* image : {&p.BG, &p.OpenProg, &p.OpenProgUS, &p.ClearList, &p.RunProg, &p.Spd1,
                        &p.Spd2, &p.Spd3, &p.BtnTurnam, &p.BGWiner, &p.BtnAdd, &p.BtnDel,
                        &p.BtnEdit, &p.BtnOk, &p.BtnDelAll}) {
    image->fill(Qt::black);
  }
  return p;
}

constexpr int kWidth = 716, kHeight = 533;  // the window's outer size
constexpr int kCx = kWidth / 2, kCy = kHeight / 2;

TSceneLayout Layout() {
  return {{16, 432, 48, 464},   {64, 432, 96, 464},   {112, 432, 144, 464},
          {160, 432, 192, 464}, {160, 432, 192, 464}, {208, 432, 240, 464},
          {256, 432, 288, 464}, {416, 56},            {416, 96},
          {416, 136},           {416, 176},           {416, 216},
          kWidth,               kHeight};
}

// A place in the picture, corners included: a text's, which the text must
// reach into and never out of, or a shape's.
struct TPlace {
  QString What;
  QRect Box;
  bool Text;
};

TPlace Text(const QString& What, int X1, int Y1, int X2, int Y2) {
  return {What, QRect(QPoint(X1, Y1), QPoint(X2, Y2)), true};
}
TPlace Shape(const QString& What, int X1, int Y1, int X2, int Y2) {
  return {What, QRect(QPoint(X1, Y1), QPoint(X2, Y2)), false};
}

// Where each text of the idle window may lie: up to its neighbour, with a
// gap of two pixels or more left blank between any two of them, and within
// the height of a row (rows are 15 pixels apart).
QList<TPlace> IdlePlaces(int Programs) {
  QList<TPlace> places = {
      Shape("arena", 10, 10, 409, 409),
      Text("open caption", 11, 464, 56, 478),
      Text("clear caption", 59, 464, 111, 478),
      Text("start caption", 114, 464, 156, 478),
      Text("tournament caption", 157, 464, 205, 478),  // the arena-size list begins at 208
      Text("arena-size label", 218, 428, 307, 443),    // the list's top is 445
      Text("seconds", 310, 433, 421, 446),
      Text("cycles", 310, 448, 421, 461),
      Text("credit line", 3, 486, 300, 502),
      Text("home page", 596, 486, 709, 502),
      Text("standings header", 424, 8, 709, 28),
  };
  for (int n = 1; n <= Programs; ++n) {
    const int top = 15 * n + 15, bottom = top + 13;
    const QString row = QStringLiteral("row %1 ").arg(n);
    places << Text(row + "place", 437, top, 475, bottom)
           << Shape(row + "colour", 478, top + 2, 487, top + 11)
           << Text(row + "number", 490, top, 507, bottom)
           << Text(row + "name", 510, top, 597, bottom)
           << Text(row + "machines", 600, top, 659, bottom)
           << Text(row + "generation", 662, top, 709, bottom);
  }
  return places;
}

// The result box covers the middle of the window, part of the arena and
// rows 10 and on of the standings among them; its places come first.
QList<TPlace> ResultPlaces(int Programs, int Lines) {
  QList<TPlace> places;
  const int left = kCx - 200, right = kCx + 199, top = kCy - 100, bottom = kCy + 99;
  places << Shape("box, top", left, top, right, top) << Shape("box, bottom", left, bottom, right, bottom)
         << Shape("box, left", left, top, left, bottom) << Shape("box, right", right, top, right, bottom)
         << Shape("winner's colour", kCx - 190, kCy - 88, kCx - 181, kCy - 79);
  for (int i = 0; i < Lines; ++i) {
    const int y = kCy - 90 + 15 * i;
    places << Text(QStringLiteral("result line %1").arg(i + 1), kCx - 175, y, right - 2, y + 13);
  }
  return places + IdlePlaces(Programs);
}

// Long but likely names, ten characters each as a program file allows: of a
// UTF-8 line, ten letters of any alphabet.
const char* const kNames[] = {"Terminator", "Breeder v2", "Hunter-Kil", "Phalanx 10",
                              "FloodFill!", "\xD0\x9F\xD0\xA0\xD0\x9E\xD0\x91\xD0\x90",
                              "ЖУЖЖАЩИЕ Ш", "Ежик-побед", "WWWWWWWWWW", "ШШШШШШШШШШ",
                              "@@@@@@@@@@"};

std::unique_ptr<testing::TShownGame> BusyGame(int Programs) {
  auto S = testing::NewShownGame();
  for (int k = 1; k <= Programs; ++k) {
    testing::AddProgram(*S, {"mov"}, kNames[(k - 1) % std::size(kNames)]);
    S->LiveCount[k] = k % 2 ? 1600 : 0;
    S->Programs[k].MaxGeneration = k % 7 == 0 ? std::numeric_limits<std::int32_t>::max() : k % 3 ? 99999 : 7;
  }
  S->ElapsedSeconds = 99999;  // more than a day
  S->CycleCount = 9999999;
  return S;
}

}  // namespace

class TTextsTest : public QObject {
  Q_OBJECT

 private slots:
  // The texts as the game wrote them in Russian and C locales, English in
  // every other; the locale Qt reads from LANG, LC_ALL and LANGUAGE.
  void languageByLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("open");
    QTest::newRow("ru_RU") << QLocale(QLocale::Russian, QLocale::Russia) << "открыть";
    QTest::newRow("ru_UA") << QLocale(QLocale::Russian, QLocale::Ukraine) << "открыть";
    QTest::newRow("C") << QLocale::c() << "открыть";
    QTest::newRow("POSIX") << QLocale("POSIX") << "открыть";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "open";
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "open";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "open";
    QTest::newRow("uk_UA") << QLocale(QLocale::Ukrainian, QLocale::Ukraine) << "open";
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << "open";
  }
  void languageByLocale() {
    QFETCH(QLocale, locale);
    QFETCH(QString, open);
    const std::unique_ptr<QTranslator> translator = TranslatorFor(locale);
    TInstalled installed(translator.get());
    QCOMPARE(TWindowTexts::OpenCaption(), open);
  }

  // Every text of the window has its English, with the same numbers to
  // fill in, and the program carries the translation built from the file.
  void everyTextHasItsEnglish() {
    QFile file(QStringLiteral(TAVIK_SOURCE_DIR "/view/tavik_en.ts"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::unique_ptr<QTranslator> english = Language("English");
    QVERIFY(english);
    const QRegularExpression placeholder(QStringLiteral("%(\\d|n)"));
    auto placeholders = [&](const QString& text) {
      QStringList found;
      for (const auto& match : placeholder.globalMatch(text)) found << match.captured();
      found.sort();
      return found;
    };
    int messages = 0;
    QString source;
    bool numerus = false;
    for (QXmlStreamReader ts(&file); !ts.atEnd();) {
      if (ts.readNext() != QXmlStreamReader::StartElement) continue;
      if (ts.name() == u"message") numerus = ts.attributes().value("numerus") == u"yes";
      if (ts.name() == u"source") source = ts.readElementText();
      if (ts.name() != u"translation") continue;
      ++messages;
      QVERIFY2(!ts.attributes().hasAttribute("type"), qPrintable(source));  // unfinished, vanished
      const QByteArray key = source.toUtf8();
      if (numerus) {
        // English has two forms: one, and more than one (or none).
        QStringList forms;
        while (ts.readNextStartElement()) forms << ts.readElementText();
        QCOMPARE(forms.size(), 2);
        for (int n = 0; n < 2; ++n) {
          QCOMPARE(placeholders(forms[n]), placeholders(source));
          QCOMPARE(english->translate("TWindowTexts", key.constData(), nullptr, n + 1), forms[n]);
        }
        continue;
      }
      const QString translation = ts.readElementText();
      QVERIFY2(!translation.isEmpty(), qPrintable(source));
      QCOMPARE(placeholders(translation), placeholders(source));
      QCOMPARE(english->translate("TWindowTexts", key.constData()), translation);
    }
    QVERIFY(messages >= 15);
  }

  // The face the texts are drawn in is the packaged one, not whatever the
  // system would put in its place.
  void sceneFontIsInstalled() {
    QCOMPARE(QFontInfo(SceneFont()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(QFontInfo(SceneFont()).pixelSize(), 11);
  }

  // In both languages, in the idle window and in both result boxes, every
  // text is drawn inside its place: nothing reaches a neighbour, the arena,
  // the arena-size list or the frame of the box.
  void textsStayInTheirPlaces_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("scene");
    for (const char* language : {"Russian", "English"}) {
      for (const char* scene : {"idle", "win", "draw"})
        QTest::addRow("%s, %s", language, scene) << language << scene;
    }
  }
  void textsStayInTheirPlaces() {
    QFETCH(QString, language);
    QFETCH(QString, scene);
    const std::unique_ptr<QTranslator> translator = Language(language);
    TInstalled installed(translator.get());

    const int programs = scene == "idle" ? kMaxPrograms : 9;  // the box covers rows 10 and on
    auto S = BusyGame(programs);
    QList<TPlace> places = IdlePlaces(programs);
    if (scene != "idle") {
      S->ResultShown = 1;
      S->IsDraw = scene == "draw";
      S->Winner = scene == "draw" ? 0 : 9;
      places = ResultPlaces(programs, scene == "draw" ? 3 : 4);
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    TSceneRenderer renderer(image, BlackPictures(), Layout());
    renderer.Draw(*S, *S, kHeight);

    const QRect client(0, 0, 710, 504);
    QHash<QString, int> ink;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (image.pixel(x, y) == qRgb(0, 0, 0)) continue;
        const auto place = std::find_if(places.begin(), places.end(),
                                        [&](const TPlace& p) { return p.Box.contains(x, y); });
        QVERIFY2(place != places.end() && client.contains(x, y),
                 qPrintable(QStringLiteral("ink at (%1, %2), in no text's place").arg(x).arg(y)));
        ++ink[place->What];
      }
    }
    for (const TPlace& place : places) {
      if (place.Text) QVERIFY2(ink.value(place.What) > 0, qPrintable(place.What + " is drawn"));
    }
  }

  // The items of the arena-size list fit its field in both languages.
  void arenaSizeItemsFit_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("Russian") << "Russian" << QStringList{"Маленький", "Большой"};
    QTest::newRow("English") << "English" << QStringList{"Small", "Large"};
  }
  void arenaSizeItemsFit() {
    QFETCH(QString, language);
    QFETCH(QStringList, items);
    const std::unique_ptr<QTranslator> translator = Language(language);
    TInstalled installed(translator.get());
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    TfrmMain frm([](QWidget*, const QString&) {});
    QDir::setCurrent(before);
    QComboBox* list = Control<QComboBox>(frm, "cboGameType");
    QCOMPARE(list->currentText(), items[1]);
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect field =
        list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    for (int i = 0; i < list->count(); ++i) {
      QCOMPARE(list->itemText(i), items[i]);
      QVERIFY2(list->fontMetrics().horizontalAdvance(items[i]) <= field.width(),
               qPrintable(QStringLiteral("%1 in %2 pixels").arg(items[i]).arg(field.width())));
    }
  }
  // Seconds take the English plural; the Russian texts stay as they are
  // written, whatever the number.
  void secondsInBothLanguages_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("result");
    QTest::newRow("Russian 1") << "Russian" << 1 << "Время: 1 секунд" << "Общее количество времени эмуляции: 1 секунд.";
    QTest::newRow("Russian 22") << "Russian" << 22 << "Время: 22 секунд"
                                << "Общее количество времени эмуляции: 22 секунд.";
    QTest::newRow("English 0") << "English" << 0 << "Time: 0 seconds" << "Total emulation time: 0 seconds.";
    QTest::newRow("English 1") << "English" << 1 << "Time: 1 second" << "Total emulation time: 1 second.";
    QTest::newRow("English 2") << "English" << 2 << "Time: 2 seconds" << "Total emulation time: 2 seconds.";
    QTest::newRow("English 1001") << "English" << 1001 << "Time: 1001 seconds"
                                  << "Total emulation time: 1001 seconds.";
  }
  void secondsInBothLanguages() {
    QFETCH(QString, language);
    QFETCH(int, seconds);
    QFETCH(QString, line);
    QFETCH(QString, result);
    const std::unique_ptr<QTranslator> translator = Language(language);
    TInstalled installed(translator.get());
    QCOMPARE(TWindowTexts::SecondsLine(seconds), line);
    QCOMPARE(TWindowTexts::ResultSecondsLine(seconds), result);
  }

  // The toolbar's captions are centred under their buttons in English as
  // the Russian ones are, and the arena-size label over its list: the
  // middle of the ink is where the Russian's is.
  void captionsCentredInBothLanguages() {
    auto middles = [](const QString& language) {
      const std::unique_ptr<QTranslator> translator = Language(language);
      TInstalled installed(translator.get());
      auto S = testing::NewShownGame();
      QImage image(kWidth, kHeight, QImage::Format_RGB32);
      TSceneRenderer renderer(image, BlackPictures(), Layout());
      renderer.Draw(*S, *S, kHeight);
      QList<int> found;
      const QRect places[] = {QRect(QPoint(0, 464), QPoint(56, 478)), QRect(QPoint(57, 464), QPoint(111, 478)),
                              QRect(QPoint(112, 464), QPoint(156, 478)), QRect(QPoint(157, 464), QPoint(206, 478)),
                              QRect(QPoint(200, 426), QPoint(307, 443))};
      for (const QRect& place : places) {
        const int left = place.left(), right = place.right();
        int first = right, last = left;
        for (int y = place.top(); y <= place.bottom(); ++y) {
          for (int x = left; x <= right; ++x) {
            if (image.pixel(x, y) == qRgb(0, 0, 0)) continue;
            first = std::min(first, x);
            last = std::max(last, x);
          }
        }
        found << first + last;  // twice the middle
      }
      return found;
    };
    const QList<int> russian = middles("Russian"), english = middles("English");
    for (int i = 0; i < russian.size(); ++i) {
      QVERIFY2(std::abs(russian[i] - english[i]) <= 2,
               qPrintable(QStringLiteral("caption %1: %2 and %3").arg(i).arg(russian[i] / 2.0).arg(english[i] / 2.0)));
    }
  }
};

QTEST_MAIN(TTextsTest)
#include "texts_qtest.moc"
