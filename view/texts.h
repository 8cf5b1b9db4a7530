#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>
#include <string_view>

#include "core/game_state.h"

namespace tavik {

// The colour of every text in the window picture, and of the outlines drawn
// beside them.
inline constexpr std::uint32_t kWhite = RGB(255, 255, 255);

// Every text the window shows, in one place. The game's own texts are
// Russian and are the sources of Qt's translation system; the player's
// locale decides whether they are shown as they are or translated (see
// TranslatorFor). Numbers are plain decimal, never grouped.
class TWindowTexts {
  Q_DECLARE_TR_FUNCTIONS(TWindowTexts)

 public:
  // Captions of the toolbar and the label of the arena-size list.
  // The captions as the game writes them: a translated caption is centred
  // where the written one is.
  static const char* const kOpenCaption;
  static const char* const kClearCaption;
  static const char* const kStartCaption;
  static const char* const kTournamentCaption;
  static const char* const kArenaSizeLabel;
  static QString OpenCaption();
  static QString ClearCaption();
  static QString StartCaption();
  static QString TournamentCaption();
  static QString ArenaSizeLabel();

  // The items of the arena-size list, index 0 and 1.
  static QString SmallArena();
  static QString LargeArena();

  // The counters under the arena.
  static QString SecondsLine(std::int32_t Seconds);
  static QString CyclesLine(std::int32_t Cycles);

  // The standings header: one text over the columns place, name, live
  // machines and highest generation.
  static QString StandingsHeader();

  // The lines of the result box.
  static QString WinnerLine(int Winner, const QString& Name);
  static QString DrawLine();
  static QString ResultSecondsLine(std::int32_t Seconds);
  static QString ResultCyclesLine(std::int32_t Cycles);
  static QString ResultGenerationsLine(std::int32_t Generations);

  // The machine inspector: its title, the names of its fields, a cell that
  // holds no machine, and the four directions.
  static QString InspectorTitle();
  static QString CellField();
  static QString FreeCell();
  static QString ProgramField();
  static QString DirField();
  static QString DirName(int Dir);  // "" outside 1..4
  static QString IpField();
  static QString WaitField();
  static QString GenerationField();
  static QString RegistersField();
  static QString CodeField();
  static QString DidField();
  static QString FrontField();
  static QString ArenaEdge();
  // The machine followed is gone: in which cycle, and by whom ("slot: name").
  static QString Destroyed(std::int32_t Cycle);
  static QString DestroyedBy(std::int32_t Cycle, const QString& Killer);
  static QString ShowItsCell();

  // The title bar: the game's name, the match's state, cycle and seed.
  static QString TitleRunning(std::int32_t Cycle, std::uint64_t Seed);
  static QString TitlePaused(std::int32_t Cycle, std::uint64_t Seed);
  static QString TitleOver(std::int32_t Cycle, std::uint64_t Seed);
  static QString TitleTournament(std::int32_t Cycle, std::uint64_t Seed);
  static QString TitleNextSeed(std::uint64_t Seed);  // a replay seed not yet used

  // What the picture buttons do, and their keys.
  static QString OpenTip();
  static QString OpenTipRunning();  // the open button while a match runs, which does nothing
  static QString ClearTip();
  static QString StartTip();
  static QString TournamentTip();
  static QString Speed1Tip();
  static QString Speed2Tip();
  static QString PauseTip();
  static QString AddTip();
  static QString DelTip();
  static QString EditTip();
  static QString OkTip();
  static QString DelAllTip();

  // The help window (F1): its title and one line a key.
  static QString HelpTitle();
  static QStringList HelpLines();

  // A recorded round to watch again: the list to choose from, and what can
  // go wrong.
  static QString RoundsTitle();
  static QString ChooseRound();
  static QString RoundWon(std::uint64_t Round, const QString& Winner, std::int32_t Cycles);
  static QString RoundDrawn(std::uint64_t Round, std::int32_t Cycles);
  static QString NoSuchRound(std::uint64_t Round);
  static QString NoRounds();
  static QString ProgramChanged(const QString& Path);
  // A file of too many rounds to list: which one to watch.
  static QString AskRound(std::uint64_t Rounds);
  // The window that says how far a read of round records is.
  static QString RecordsTitle();
  static QString ReadingRecords(const QString& File, std::uint64_t Rounds);  // the bar shows how much
  static QString StopReading();

  // Running a match on to a cycle: the dialog that asks for it.
  static QString SeekTitle();
  static QString SeekQuestion(std::int32_t From);

  // The buttons of the dialogs the window opens (Qt's own words otherwise).
  static QString OkButton();
  static QString CancelButton();

  // What a machine did in a cycle, as tavik-cli trace names it: an opcode
  // stays as written, wait, stall and none are words of the language shown.
  static QString DidText(std::string_view Did);

  // An error of a file reader or of the system, in the language shown: its
  // known words translated where they end the message, any other kept.
  static QString SystemMessage(const QString& What);

  // The editor button with no application for program files.
  static QString NoEditor(const QString& Path);

  // The population window, and the inspector's button that opens it.
  static QString PopulationTitle();
  static QString NoMatchYet();
  static QString CyclesAxis();
  static QString MachinesAxis();
  static QString LogScale();
  static QString CycleAt(std::int32_t Cycle);  // over the counts under the pointer
  static QString LegendHint();
};

// The translation of the window's texts for a locale, for the application to
// install: none for Russian and for the plain C/POSIX locale, which show the
// texts as they are; English for every other.
std::unique_ptr<QTranslator> TranslatorFor(const QLocale& Locale);

// A program's name as the window shows it (stored bytes, decoded).
QString ProgramNameText(const TProgram& Program);
QString ProgramNameText(const TName& Name);

}  // namespace tavik
