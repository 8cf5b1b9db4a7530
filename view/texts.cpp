#include "view/texts.h"

#include "core/name_text.h"

namespace tavik {

QString TWindowTexts::OpenCaption() { return tr("открыть"); }
QString TWindowTexts::ClearCaption() { return tr("удалить"); }
QString TWindowTexts::StartCaption() { return tr("старт"); }
QString TWindowTexts::TournamentCaption() { return tr("турнир"); }
QString TWindowTexts::ArenaSizeLabel() { return tr("размер поля:"); }

QString TWindowTexts::SmallArena() { return tr("Маленький"); }
QString TWindowTexts::LargeArena() { return tr("Большой"); }

QString TWindowTexts::SecondsLine(std::int32_t Seconds) {
  return tr("Время: %1 секунд").arg(Seconds);
}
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
  return tr("Общее количество времени эмуляции: %1 секунд.").arg(Seconds);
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

QString TWindowTexts::PopulationTitle() { return tr("Популяция"); }
QString TWindowTexts::NoMatchYet() { return tr("Матча ещё не было"); }
QString TWindowTexts::CyclesAxis() { return tr("циклы"); }
QString TWindowTexts::MachinesAxis() { return tr("машины"); }

std::unique_ptr<QTranslator> TranslatorFor(const QLocale& Locale) {
  if (Locale.language() == QLocale::Russian || Locale.language() == QLocale::C) return nullptr;
  auto english = std::make_unique<QTranslator>();
  // Built into the program from tavik_en.ts.
  if (!english->load(QStringLiteral(":/i18n/tavik_en.qm"))) return nullptr;
  return english;
}

QString ProgramNameText(const TProgram& Program) {
  return QString::fromStdString(DecodeName(Program.Name.View()));
}

}  // namespace tavik
