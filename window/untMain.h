#pragma once

#include <QComboBox>
#include <QFileSystemWatcher>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "core/cycle.h"
#include "core/game_state.h"
#include "core/match.h"
#include "view/scene.h"
#include "view/scene_layout.h"
#include "view/session.h"
#include "window/picture_button.h"
#include "window/population_history.h"
#include "window/tool_placement.h"
#include "window/zoom.h"

namespace tavik {

namespace play {
struct TRunHeader;
struct TRoundRecord;
}  // namespace play

class TInspector;
class TPopulationWindow;
class TRecordsLoad;
class TToolWindow;

// The game's one window. It owns the one match and its session beside it
// (the programs chosen, the look, the seconds, the result box, the picker,
// the two timers), draws both through its back buffer and turns presses,
// picker actions and timer ticks into the game's commands: each calls the
// match and then does what the window does (timers, lists, the redraw).
//
// Every handler runs on the window's thread, one at a time. An error that
// escapes a handler (a program file that cannot be read, say) is shown in an
// error box titled "Tavik"; what the handler changed before it stays.
class TfrmMain : public QWidget {
 public:
  // Shows an error message to the player; the standard error box unless a
  // test puts something else in its place.
  using TErrorBox = std::function<void(QWidget* Parent, const QString& Message)>;
  // Opens a program file, given by the bytes of its path, in the player's
  // editor; false when the desktop has no application for it.
  using TEditorLauncher = std::function<bool(const QByteArray& Path)>;

  static constexpr int kClientWidth = 710, kClientHeight = 504;

  explicit TfrmMain(TErrorBox ShowError = StandardErrorBox, QWidget* Parent = nullptr);
  ~TfrmMain() override;

  static void StandardErrorBox(QWidget* Parent, const QString& Message);
  static bool DesktopEditor(const QByteArray& Path);

  // The game and what the window shows of it.
  TGameState& Game() { return *S; }
  const TGameState& Game() const { return *S; }
  TSession& Session() { return W; }
  const TSession& Session() const { return W; }
  QImage BackBuffer;
  int BufferWidth = 0, BufferHeight = 0;
  TButtonRect OpenButtonRect{}, ClearButtonRect{}, StartButtonRect{}, TournamentButtonRect{},
      Speed1ButtonRect{}, Speed2ButtonRect{}, PauseButtonRect{};

  // The window's outer height, which places the bottom line of the picture.
  int Height() const { return BufferHeight; }

  // Handlers, as the controls and timers call them.
  void FormMouseDown(Qt::MouseButton Button, int X, int Y);
  void tmrMainTimer();
  void tmrTimeTimer();
  void cboGameTypeChange();
  void drvBoxChange();
  void dirListChange();
  void imgBtnAddClick();
  void fileBoxDblClick();
  void imgBtnDelClick();
  void imgBtnEditClick();
  void imgBtnOkClick();
  void imgBtnDelAllClick();
  // Keys, the same whichever of the game's windows has the keyboard: the
  // toolbar's (O open, C clear, S start, T tournament, 1 and 2 the speeds,
  // Space pause; each as a press on its button where the button is shown),
  // step a paused match (Right, '.'), the population window (G), the help
  // (F1), Escape (closes the picker, or else the inspector and the
  // population window); with the picker open, Enter adds the file selected,
  // Delete removes the program selected, F4 edits, Ctrl+Enter accepts and
  // Ctrl+Delete clears all. The match keys do nothing without a match, and
  // nothing while a result box shows. False when the key is none of these.
  bool FormKeyDown(int Key, Qt::KeyboardModifiers Modifiers = {});

  // The game's commands, as the window runs them.
  // A visible match starts: a fresh seed (MatchSeed), the timers on, the
  // arena-size list hidden. It may start over a running or paused match.
  void StartMatch();
  // StartMatch with these machines in place of the random ones, as tests
  // place them (the picker, the log and the population are left as they are).
  void StartPlaced(std::span<const TPlacement> Machines);
  // One cycle of the visible match, as a tick of tmrMain gives it: the
  // victory check shows the result box and stops the cycle timer (the
  // seconds go on), unless the player has dismissed a result in this match;
  // then the redraw.
  void StepCycle();
  // The player dismisses the result box: no more checks in this match, and
  // a visible match plays on.
  void DismissResult();
  // Clear: the first use stops a match and keeps the programs, the next one,
  // with no match, empties the program list as well.
  void ResetGame();
  // Pause or resume; the cycle timer alone decides which.
  void TogglePause();
  // The whole match at once, drawn when it has ended.
  void RunTournament();
  void TogglePicker();
  void SetCycleInterval(int Milliseconds);
  // One cycle of a paused match, as a tick of tmrMain runs it.
  void StepOnce();
  // Seeking (window/seek.cpp): the visible match run on to Cycle, the
  // cycles between not drawn, stopping at a result on the way (J asks for
  // the cycle); the fastest speed (3), about 60 frames a second with as
  // many cycles between them as run in 12 ms.
  void RunToCycle(std::int32_t Cycle);
  void AskAndRunToCycle();
  void SetFastest();
  bool FastestSpeed = false;
  // Asks the player for a cycle after From to run to; nothing when none is given.
  using TCycleAsker = std::function<std::optional<std::int32_t>(QWidget* Parent, std::int32_t From)>;
  static std::optional<std::int32_t> StandardCycleAsker(QWidget* Parent, std::int32_t From);
  TCycleAsker AskCycle = StandardCycleAsker;
  // The cycle a recorded round opened from the command line is run to.
  std::optional<std::int32_t> ReplayStartCycle;

  // Watching a match: the inspector on cell (X, Y), and the population
  // window. Each is one window, made when it is first asked for and reused.
  void InspectCell(int X, int Y);
  void ShowPopulation();
  void ShowHelp();
  // The zoom, 1x to 4x (Ctrl+plus, Ctrl+minus, Ctrl+0 for 1x): the window
  // and everything in it scaled by a whole factor.
  void SetZoom(int Factor);
  int Zoom() const { return Zoomer.Factor(); }
  TInspector* Inspector = nullptr;
  TPopulationWindow* PopulationWindow = nullptr;
  TToolWindow* HelpWindow = nullptr;
  // What every machine did in the last cycle of the visible match; a
  // tournament keeps no log.
  std::unique_ptr<TTurnLog> TurnLog;
  bool TurnLogValid = false;

  // What a picture button of the toolbar under (X) does, with its key; ""
  // where no button is shown.
  QString ToolTipAt(QPoint At) const;
  // The toolbar and the counters beside it, in screen coordinates: no
  // window of the game's ever covers them.
  QRect ToolbarOnScreen() const;
  // The live machines of each program over the visible match last started.
  TPopulationHistory Population;

  // The directory the picker's lists show.
  QString PickerDirectory() const { return CurrentDirectory; }
  void SetPickerDirectory(const QString& Path);
  // Reads the drives, the directory and its files again, as they are on disk
  // now; the directory stays (or, when it is gone, the nearest one above it),
  // and so do the selections that still exist. Runs when the picker opens and
  // when the directory changes on disk.
  void RefreshPicker();
  // Chooses the files, given by the bytes of their paths, and loads them as
  // accept does, errors and all (the command line's files).
  void ChooseAndLoad(const QList<QByteArray>& Paths);

  // The match seed: a clock reading, or this when a test sets it.
  std::optional<std::uint64_t> FixedSeed;
  // The seed of the first match started, and of that one only: a round
  // recorded by the command-line tool, watched again.
  std::optional<std::uint64_t> ReplaySeed;
  // The cycles after which the first match started ends in a draw, as the
  // run of a recorded round ended it; and that of the match now played.
  std::optional<std::int32_t> ReplayCycleLimit;
  std::optional<std::int32_t> MatchCycleLimit;
  // Opens a round that tavik-cli match --rounds-out recorded, and plays it:
  // the round numbered Round, or the one the player chooses from the list
  // (or, when there are too many rounds to list, whose number the player
  // gives). Its programs are loaded into their slots (each checked against
  // the digest the run took), the arena and delays are the run's, and the
  // match starts on the round's seed. Errors go to the error box.
  //
  // The header is read at once; the rounds are read after this returns, on
  // a thread of their own, while a window says how far the read is and
  // lets the player give it up; the round is played when all the file has
  // been read and found right.
  void OpenRecords(const QByteArray& Path, std::optional<std::uint64_t> Round);
  // Asks the player to choose among lines; the index chosen, or nothing.
  using TRoundChooser = std::function<std::optional<int>(QWidget* Parent, const QStringList& Choices)>;
  static std::optional<int> StandardRoundChooser(QWidget* Parent, const QStringList& Choices);
  TRoundChooser ChooseRound = StandardRoundChooser;
  // Asks the player for the number of the round to watch, of a file that
  // holds Rounds (too many to list); the number, or nothing.
  using TRoundAsker = std::function<std::optional<std::uint64_t>(QWidget* Parent, std::uint64_t Rounds)>;
  static std::optional<std::uint64_t> StandardRoundAsker(QWidget* Parent, std::uint64_t Rounds);
  TRoundAsker AskRound = StandardRoundAsker;
  // The records being read, and the window that says how far the read is;
  // both empty when none is.
  std::unique_ptr<TRecordsLoad> RecordsLoad;
  QPointer<QProgressDialog> RecordsProgress;
  // The seed of the match last started, for the title bar.
  std::optional<std::uint64_t> LastSeed;
  TEditorLauncher OpenInEditor = DesktopEditor;

  // What match control does to the window's controls.
  void SetCycleTimer(bool Enabled);
  bool CycleTimerEnabled() const;
  void SetSecondsTimer(bool Enabled);
  void SetArenaSizeListVisible(bool Visible);
  void DrawScene();
  // The seed of the match about to start: a replayed round's, FixedSeed, or
  // a fresh clock reading.
  std::uint64_t MatchSeed();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  // The controls, the timers and the picker's watcher, each a child of the
  // window under its own name: code outside the window finds them by name
  // (findChild), as a user's tool does.
  QComboBox* cboGameType = nullptr;
  QComboBox* drvBox = nullptr;
  QListWidget* dirList = nullptr;
  QListWidget* fileBox = nullptr;
  QListWidget* lstProgs = nullptr;
  TPictureButton* imgBtnAdd = nullptr;
  TPictureButton* imgBtnDel = nullptr;
  TPictureButton* imgBtnEdit = nullptr;
  TPictureButton* imgBtnOk = nullptr;
  TPictureButton* imgBtnDelAll = nullptr;
  QTimer tmrMain{this};  // one machine cycle per tick: 200 ms, or 10 ms at full speed
  QTimer tmrTime{this};  // one second per tick
  // Tells the picker when files come, go or are renamed in its directory.
  QFileSystemWatcher FolderWatcher{this};

  void CreateControls(const TScenePictures& Pictures);
  void FormCreate(TScenePictures Pictures);
  void RenderScene();
  void CycleUndrawn();
  void RunFastestFrame();
  // The game's name, and during a match its state, cycle and seed.
  void UpdateTitle();
  // Shows a watching window beside the main one, clear of the others.
  void ShowTool(TToolWindow* Tool, const QList<ESide>& Sides);
  // A press on a machine in the arena, where no button lies, opens the
  // inspector on its cell.
  void ArenaMouseDown(int X, int Y);
  void AddChosen(const QString& Shown, const QByteArray& Path);
  void FillDriveList();
  void FillDirList(const QString& Selected);
  void FillFileList(const QByteArray& Selected);
  // The steps of OpenRecords: the rounds read (the progress window shown
  // meanwhile); the round found or chosen once they are; the round played.
  void ReadRecords(const QByteArray& Path, std::unique_ptr<TRecordsLoad> Load, std::optional<std::uint64_t> Round);
  void RecordsRead(const QByteArray& Path, std::optional<std::uint64_t> Round);
  void PlayRecordedRound(const QByteArray& Path, const play::TRunHeader& Header, const play::TRoundRecord& Round);
  // Gives up the records being read, if any, and closes the progress window.
  void StopReadingRecords();
  void ShowRecordsProgress(const QByteArray& Path);
  QTimer RecordsTimer;  // updates the progress window
  // Runs a handler; an error it lets escape goes to the error box.
  void Guard(const std::function<void()>& Handler);
  // Opens a program file in the editor, or says there is none.
  void Edit(const QByteArray& Path);
  // The bytes of the path of the file selected in fileBox; empty when none is.
  QByteArray SelectedFilePath() const;

  // The match starts as the window does: visible or not, no result yet.
  void StartSession();
  std::unique_ptr<TGameState> S;
  TSession W;
  std::unique_ptr<TSceneRenderer> Renderer;
  TZoom Zoomer;
  TErrorBox ShowError;
  QString CurrentDirectory;
  bool CopyingBuffer = false;  // a paint asked for by DrawScene, which has just drawn
  // The last tournament, while nothing else has been started or cleared:
  // the cycles it counted, for the title bar.
  std::optional<std::int32_t> TournamentCycles;
};

}  // namespace tavik
