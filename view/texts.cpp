/*
 * Makes the window's words: the methods look up a Russian source text with tr and fill in numbers
 * and names where the text has places for them. Nothing is cached, so a call answers in the
 * language installed at that moment. TranslatorFor supplies that language; its catalogue must be
 * installed in the application before tr can give English, and without it the Russian source comes
 * back. DidText and SystemMessage start from English words instead and pass on what they don't
 * recognise, and ProgramNameText makes a program's stored name ready to draw.
 */
#include "view/texts.h"

#include "core/name_text.h"

#include <utility>

namespace tavik {

// QT_TRANSLATE_NOOP only marks the text for the translation tools, so the constant stays Russian
// in every language. DrawCaption needs it that way, to centre a translation where the Russian
// stands. The context named here must be the class's own, or tr would look for the text in the
// wrong place.
const char* const TWindowTexts::kOpenCaption = QT_TRANSLATE_NOOP("TWindowTexts", "открыть");
const char* const TWindowTexts::kClearCaption = QT_TRANSLATE_NOOP("TWindowTexts", "удалить");
const char* const TWindowTexts::kStartCaption = QT_TRANSLATE_NOOP("TWindowTexts", "старт");
const char* const TWindowTexts::kTournamentCaption = QT_TRANSLATE_NOOP("TWindowTexts", "турнир");
// The tools can't read a text out of a variable; tr finds this one only because the constant's
// definition marks it.
QString TWindowTexts::OpenCaption() { return tr(kOpenCaption); }
QString TWindowTexts::ClearCaption() { return tr(kClearCaption); }
QString TWindowTexts::StartCaption() { return tr(kStartCaption); }
QString TWindowTexts::TournamentCaption() { return tr(kTournamentCaption); }
const char* const TWindowTexts::kArenaSizeLabel = QT_TRANSLATE_NOOP("TWindowTexts", "размер поля:");
QString TWindowTexts::ArenaSizeLabel() { return tr(kArenaSizeLabel); }

QString TWindowTexts::SmallArena() { return tr("Маленький"); }
QString TWindowTexts::LargeArena() { return tr("Большой"); }

// The number is put in for %n even with no translator installed: 75 gives «Время: 75 секунд».
QString TWindowTexts::SecondsLine(std::int32_t Seconds) {
  // %n: the English says "1 second", "2 seconds"; the Russian stays as it is.
  return tr("Время: %n секунд", nullptr, Seconds);
}
// The number follows a label and needs no plural forms, so a plain %1 does here.
QString TWindowTexts::CyclesLine(std::int32_t Cycles) { return tr("Циклы: %1").arg(Cycles); }

QString TWindowTexts::StandingsHeader() {
  //: One line over the columns; the columns are placed by their own x, so
  //: the blanks set the words over them.
  return tr("Место      Имя программы      Процессы   Поколение");
}

QString TWindowTexts::WinnerLine(int Winner, const QString& Name) {
  return tr("%1: %2 победил.").arg(QString::number(Winner), Name);  // one pass: a name is never read for %n
}
QString TWindowTexts::DrawLine() { return tr("Ничья!"); }
QString TWindowTexts::ResultSecondsLine(std::int32_t Seconds) {
  return tr("Общее количество времени эмуляции: %n секунд.", nullptr, Seconds);
}
QString TWindowTexts::ResultCyclesLine(std::int32_t Cycles) {
  return tr("Общее количество циклов эмуляции: %1.").arg(Cycles);
}
QString TWindowTexts::ResultGenerationsLine(std::int32_t Generations) {
  return tr("Количество поколений процессов: %1.").arg(Generations);
}

QString TWindowTexts::InspectorTitle() { return tr("Машина"); }
QString TWindowTexts::CellField() { return tr("Клетка:"); }
//: Said of a cell (клетка, feminine) that holds no machine.
QString TWindowTexts::FreeCell() { return tr("свободна"); }
QString TWindowTexts::ProgramField() { return tr("Программа:"); }
QString TWindowTexts::DirField() { return tr("Направление:"); }
// The numbers run clockwise from left. Any other value gives an empty text, just as DrawMachines
// draws no mark for a direction it doesn't know.
QString TWindowTexts::DirName(int Dir) {
  switch (Dir) {
    case 1: return tr("влево");
    case 2: return tr("вверх");
    case 3: return tr("вправо");
    case 4: return tr("вниз");
    default: return {};
  }
}
QString TWindowTexts::IpField() { return tr("IP:"); }
QString TWindowTexts::WaitField() { return tr("Ожидание:"); }
QString TWindowTexts::GenerationField() { return tr("Поколение:"); }
QString TWindowTexts::RegistersField() { return tr("Регистры:"); }
QString TWindowTexts::CodeField() { return tr("Код:"); }

//: What the machine did in the last cycle: an opcode, wait, stall or none.
QString TWindowTexts::DidField() { return tr("Сделала:"); }
QString TWindowTexts::FrontField() { return tr("Впереди:"); }
QString TWindowTexts::ArenaEdge() { return tr("край поля"); }
//: Said of a machine (машина, feminine).
QString TWindowTexts::Destroyed(std::int32_t Cycle) { return tr("Уничтожена в цикле %1.").arg(Cycle); }
QString TWindowTexts::DestroyedBy(std::int32_t Cycle, const QString& Killer) {
  return tr("Уничтожена в цикле %1 программой %2.").arg(QString::number(Cycle), Killer);
}
QString TWindowTexts::ShowItsCell() { return tr("Показать клетку"); }

QString TWindowTexts::TitleRunning(std::int32_t Cycle, std::uint64_t Seed) {
  return tr("Tavik - идёт, цикл %1, зерно %2").arg(QString::number(Cycle), QString::number(Seed));
}
QString TWindowTexts::TitlePaused(std::int32_t Cycle, std::uint64_t Seed) {
  return tr("Tavik - пауза, цикл %1, зерно %2").arg(QString::number(Cycle), QString::number(Seed));
}
QString TWindowTexts::TitleOver(std::int32_t Cycle, std::uint64_t Seed) {
  return tr("Tavik - окончен, цикл %1, зерно %2").arg(QString::number(Cycle), QString::number(Seed));
}
QString TWindowTexts::TitleTournament(std::int32_t Cycle, std::uint64_t Seed) {
  return tr("Tavik - турнир, цикл %1, зерно %2").arg(QString::number(Cycle), QString::number(Seed));
}
// The seed alone, since the match it speaks of has not begun and has no cycle to show.
QString TWindowTexts::TitleNextSeed(std::uint64_t Seed) {
  return tr("Tavik - следующий матч: зерно %1").arg(QString::number(Seed));
}

// The keys in brackets, here and in the tips below, are plain words: a changed shortcut needs its
// tip and its line in HelpLines changed by hand.
QString TWindowTexts::OpenTip() { return tr("Выбрать программы (O)"); }
QString TWindowTexts::OpenTipRunning() { return tr("Выбрать программы: не во время матча (сначала «удалить», C)"); }
QString TWindowTexts::ClearTip() { return tr("Убрать программы и матч (C)"); }
QString TWindowTexts::StartTip() { return tr("Начать новый матч (S)"); }
QString TWindowTexts::TournamentTip() { return tr("Турнир: весь матч сразу, без показа (T)"); }
// The 200 ms here and the 10 ms below are part of the text and don't follow the real speeds by
// themselves.
QString TWindowTexts::Speed1Tip() { return tr("Медленно: цикл за 200 мс (1)"); }
QString TWindowTexts::Speed2Tip() { return tr("Быстро: цикл за 10 мс (2)"); }
QString TWindowTexts::PauseTip() { return tr("Пауза и продолжение (пробел)"); }
QString TWindowTexts::AddTip() { return tr("Добавить выбранный файл (Enter)"); }
QString TWindowTexts::DelTip() { return tr("Убрать выбранную программу из списка (Delete)"); }
QString TWindowTexts::EditTip() { return tr("Открыть выбранный файл в редакторе (F4)"); }
QString TWindowTexts::OkTip() { return tr("Загрузить выбранные программы (Ctrl+Enter)"); }
QString TWindowTexts::DelAllTip() { return tr("Убрать все программы (Ctrl+Delete)"); }

QString TWindowTexts::HelpTitle() { return tr("Клавиши"); }
QStringList TWindowTexts::HelpLines() {
  // A tab parts the keys from what they do, and a translation has to keep it. Where a line holds
  // several keys, semicolons pair them in order: in «→ или .; J» the J belongs to «к циклу N».
  return {tr("O	выбрать программы; в панели: Enter добавить, Delete убрать, F4 править, Ctrl+Enter загрузить, Ctrl+Delete убрать все"),
          tr("S	начать новый матч"),
          tr("T	турнир: весь матч сразу"),
          tr("C	убрать программы и матч"),
          tr("1, 2, 3	медленно, быстро, быстрее всего"),
          tr("Пробел	пауза и продолжение"),
          tr("→ или .; J	один цикл, на паузе; к циклу N"),
          tr("G	показать или скрыть популяцию"),
          tr("Щелчок по машине	инспектор; стрелки в нём: соседние клетки"),
          tr("Escape	закрыть панель выбора, инспектор, популяцию"),
          tr("F1; Ctrl+плюс/минус/0	эта справка; крупнее, мельче, 1x")};
}

QString TWindowTexts::RoundsTitle() { return tr("Раунды"); }
QString TWindowTexts::ChooseRound() { return tr("Какой раунд показать?"); }
QString TWindowTexts::RoundWon(std::uint64_t Round, const QString& Winner, std::int32_t Cycles) {
  // All three values go in with one call. In a chain of single calls a winner named "%3" would be
  // taken for a free place, and the cycle count would appear instead of the name.
  return tr("Раунд %1: %2 победил, циклы: %3").arg(QString::number(Round), Winner, QString::number(Cycles));
}
QString TWindowTexts::RoundDrawn(std::uint64_t Round, std::int32_t Cycles) {
  return tr("Раунд %1: ничья, циклы: %2").arg(QString::number(Round), QString::number(Cycles));
}
QString TWindowTexts::NoSuchRound(std::uint64_t Round) {
  return tr("В файле нет раунда %1").arg(QString::number(Round));
}
QString TWindowTexts::NoRounds() { return tr("В файле нет ни одного раунда"); }
QString TWindowTexts::ProgramChanged(const QString& Path) {
  return tr("Файл программы изменился с тех пор, как раунды были записаны:\n%1").arg(Path);
}
QString TWindowTexts::AskRound(std::uint64_t Rounds) {
  // The N after --round is meant literally, for the player to replace; only %1 is filled in.
  return tr("Раундов в файле: %1, слишком много для списка.\nКакой раунд показать? Его можно задать и сразу: --round N")
      .arg(QString::number(Rounds));
}
QString TWindowTexts::RecordsTitle() { return tr("Записи раундов"); }
QString TWindowTexts::ReadingRecords(const QString& File, std::uint64_t Rounds) {
  // One call for both values, for the same reason as in RoundWon: a file name may itself contain
  // "%2".
  return tr("Читаю записи раундов: %1\nраундов прочитано: %2").arg(File, QString::number(Rounds));
}
QString TWindowTexts::StopReading() { return tr("Прервать"); }

QString TWindowTexts::NoEditor(const QString& Path) {
  return tr("Нет приложения, чтобы открыть файл программы:\n%1").arg(Path);
}

QString TWindowTexts::SeekTitle() { return tr("К циклу"); }
QString TWindowTexts::SeekQuestion(std::int32_t From) {
  return tr("Сейчас цикл %1. До какого цикла идти (без показа)?").arg(QString::number(From));
}

QString TWindowTexts::OkButton() { return tr("ОК"); }
QString TWindowTexts::CancelButton() { return tr("Отмена"); }

// Did is one of three fixed words or an opcode. The words are compared exactly, so "Wait" would be
// shown as it stands, like an opcode.
QString TWindowTexts::DidText(std::string_view Did) {
  if (Did == "wait") return tr("ожидание");
  if (Did == "stall") return tr("простой");
  if (Did == "none") return tr("ничего");
  // The size is passed along because a string_view need not end in a zero byte.
  return QString::fromLatin1(Did.data(), static_cast<qsizetype>(Did.size()));  // an opcode, as written
}

// Translates the reason at the end of a message and keeps what stands before it, usually a file's
// name. The English entries must match the readers' wording letter for letter, case included; a
// reworded message is still shown, but untranslated.
QString TWindowTexts::SystemMessage(const QString& What) {
  // The words of the file readers and of the system, as they end a message
  // ("records.jsonl: File not found"); a message of any other words stays.
  const std::pair<const char*, QString> known[] = {
      {"File not found", tr("Файл не найден")},
      {"not a regular file", tr("не обычный файл")},
      {"Permission denied", tr("Нет доступа")},
      {"Is a directory", tr("Это папка")},
      {"Not a directory", tr("Не папка")},
      {"Too many levels of symbolic links", tr("Слишком много ссылок подряд")},
      {"File name too long", tr("Слишком длинное имя файла")},
      {"larger than 16 MiB; a program has at most 100 instructions",
       tr("больше 16 МиБ, а в программе не больше 100 команд")},
      {"no header: not a file of round records", tr("нет заголовка: это не файл записей раундов")},
      {"not a JSON line", tr("строка не JSON")},
      {"cannot be read", tr("не читается")},
  };
  // The first entry that fits wins, so an entry that is also the tail of another after a colon
  // would have to stand below it.
  for (const auto& [english, shown] : known) {
    const QString words = QString::fromLatin1(english);
    if (What == words) return shown;
    // The colon and blank are required, so words that merely happen to end a longer phrase don't
    // count. Only the words are cut off: "records.jsonl: File not found" loses its last 14
    // characters, keeps "records.jsonl: " and gets «Файл не найден» after it.
    if (What.endsWith(QStringLiteral(": ") + words)) return What.chopped(words.size()) + shown;
  }
  return What;
}

QString TWindowTexts::PopulationTitle() { return tr("Популяция"); }
QString TWindowTexts::NoMatchYet() { return tr("Матча ещё не было"); }
QString TWindowTexts::CyclesAxis() { return tr("циклы"); }
QString TWindowTexts::MachinesAxis() { return tr("машины"); }
QString TWindowTexts::LogScale() { return tr("Логарифмическая шкала"); }
QString TWindowTexts::CycleAt(std::int32_t Cycle) { return tr("цикл %1").arg(Cycle); }
QString TWindowTexts::LegendHint() { return tr("Щелчок по программе показывает только её"); }

// Null means that the Russian source texts are shown. That goes for Russian, for the C locale,
// which names no language, and for a catalogue that fails to load; the caller can't tell these
// apart. Any other language, German for one, gets English.
std::unique_ptr<QTranslator> TranslatorFor(const QLocale& Locale) {
  if (Locale.language() == QLocale::Russian || Locale.language() == QLocale::C) return nullptr;
  auto english = std::make_unique<QTranslator>();
  // Built into the program from tavik_en.ts.
  if (!english->load(QStringLiteral(":/i18n/tavik_en.qm"))) return nullptr;
  // The caller owns the translator and must keep it alive for as long as the texts are to be
  // English: installing it in the application doesn't pass on ownership, and destroying it takes
  // the translation away.
  return english;
}

QString ProgramNameText(const TProgram& Program) { return ProgramNameText(Program.Name); }

// fromStdString reads its bytes as UTF-8, so DecodeName has to deliver that. The result box and
// the standings both take their names from here, which keeps a program's name the same in the two
// places.
QString ProgramNameText(const TName& Name) { return QString::fromStdString(DecodeName(Name.View())); }

}  // namespace tavik
