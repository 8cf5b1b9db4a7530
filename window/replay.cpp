// Watching a recorded round again: the run's records, the round chosen,
// its programs in their slots (checked against the digests the run took),
// the run's arena and delays, and the round's seed.
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "core/match.h"
#include "files/file_error.h"
#include "play/digest.h"
#include "play/records_file.h"
#include "view/texts.h"
#include "window/records_load.h"
#include "window/untMain.h"

namespace tavik {

// A dialog of the window's: its title and question, and its buttons in the
// language shown, not in Qt's own words.
std::unique_ptr<QInputDialog> RoundDialog(QWidget* Parent, const QString& Question) {
  auto dialog = std::make_unique<QInputDialog>(Parent);
  dialog->setWindowTitle(TWindowTexts::RoundsTitle());
  dialog->setLabelText(Question);
  dialog->setOkButtonText(TWindowTexts::OkButton());
  dialog->setCancelButtonText(TWindowTexts::CancelButton());
  return dialog;
}

std::optional<int> TfrmMain::StandardRoundChooser(QWidget* Parent, const QStringList& Choices) {
  const std::unique_ptr<QInputDialog> dialog = RoundDialog(Parent, TWindowTexts::ChooseRound());
  dialog->setComboBoxItems(Choices);
  dialog->setComboBoxEditable(false);
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  return static_cast<int>(Choices.indexOf(dialog->textValue()));
}

std::optional<std::uint64_t> TfrmMain::StandardRoundAsker(QWidget* Parent, std::uint64_t Rounds) {
  // A dialog's number is an int: a round past the largest is given with --round.
  const int most = static_cast<int>(std::min<std::uint64_t>(Rounds, std::numeric_limits<int>::max()));
  const std::unique_ptr<QInputDialog> dialog = RoundDialog(Parent, TWindowTexts::AskRound(Rounds));
  dialog->setInputMode(QInputDialog::IntInput);
  dialog->setIntRange(1, most);
  dialog->setIntValue(1);
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  return static_cast<std::uint64_t>(dialog->intValue());
}

void TfrmMain::OpenRecords(const QByteArray& Path, std::optional<std::uint64_t> Round) {
  StopReadingRecords();  // the records opened last are given up
  Guard([&] {
    auto load = std::make_unique<TRecordsLoad>(Path.toStdString());  // a file that is no records says so here
    // Rounds too many to list are asked for by number now, so that only
    // the one wanted is kept and the file is read once.
    if (const std::uint64_t expected = load->RoundsExpected(); !Round && expected > TRecordedRun::kListed) {
      Round = AskRound(this, expected);
      if (!Round) return;
    }
    ReadRecords(Path, std::move(load), Round);
  });
}

void TfrmMain::ReadRecords(const QByteArray& Path, std::unique_ptr<TRecordsLoad> Load,
                           std::optional<std::uint64_t> Round) {
  RecordsLoad = std::move(Load);
  ShowRecordsProgress(Path);
  RecordsLoad->Start(Round, [this, Path, Round] { RecordsRead(Path, Round); });
}

void TfrmMain::ShowRecordsProgress(const QByteArray& Path) {
  auto* progress = new QProgressDialog(this);
  progress->setAttribute(Qt::WA_DeleteOnClose);
  progress->setWindowModality(Qt::WindowModal);
  progress->setWindowTitle(TWindowTexts::RecordsTitle());
  progress->setCancelButtonText(TWindowTexts::StopReading());
  progress->setRange(0, 1000);
  // A file read in a moment shows no window that flashes and goes.
  progress->setMinimumDuration(400);
  progress->setAutoReset(false);
  progress->setAutoClose(false);
  RecordsProgress = progress;
  // Given up: nothing is played, and nothing is said.
  connect(progress, &QProgressDialog::canceled, this, [this] { StopReadingRecords(); });
  const auto update = [this, name = QFileInfo(QFile::decodeName(Path)).fileName()] {
    if (!RecordsLoad || !RecordsProgress) return;
    const std::uint64_t size = RecordsLoad->Size(), read = std::min(RecordsLoad->BytesRead(), size);
    RecordsProgress->setLabelText(TWindowTexts::ReadingRecords(name, RecordsLoad->RoundsRead()));
    RecordsProgress->setValue(size == 0 ? 0 : static_cast<int>(read * 1000 / size));
  };
  update();
  RecordsTimer.disconnect();
  connect(&RecordsTimer, &QTimer::timeout, this, update);
  RecordsTimer.start(100);
}

void TfrmMain::StopReadingRecords() {
  RecordsTimer.stop();
  RecordsLoad.reset();
  if (RecordsProgress) RecordsProgress->close();
}

void TfrmMain::RecordsRead(const QByteArray& Path, std::optional<std::uint64_t> Round) {
  // This runs in an event of the load, which goes once the event is over.
  TRecordsLoad* load = RecordsLoad.release();
  load->deleteLater();
  StopReadingRecords();
  Guard([&] {
    const TRecordedRun run = load->Take();  // its errors say what is wrong, and where
    const play::TRoundRecord* round = nullptr;
    if (Round) {
      round = run.Find(*Round);
      if (!round) throw std::runtime_error(TWindowTexts::NoSuchRound(*Round).toStdString());
    } else {
      if (run.RoundsRead == 0) throw std::runtime_error(TWindowTexts::NoRounds().toStdString());
      if (run.RoundsRead > TRecordedRun::kListed) {
        // More rounds than the header said: too many to list after all.
        // The one the player names is found by reading the file again.
        const std::optional<std::uint64_t> number = AskRound(this, run.RoundsRead);
        if (number) ReadRecords(Path, std::make_unique<TRecordsLoad>(Path.toStdString()), number);
        return;
      }
      const std::optional<int> chosen = ChooseRound(this, run.Choices());
      if (!chosen || *chosen < 0) return;
      round = &run.Rounds[static_cast<std::size_t>(*chosen)];
    }
    PlayRecordedRound(Path, run.Header, *round);
  });
}

void TfrmMain::PlayRecordedRound(const QByteArray& Path, const play::TRunHeader& Header,
                                 const play::TRoundRecord& Round) {
  // The programs as the run read them: a file is found as it was given
  // (from where the tool ran, which is most often here), or beside the
  // records; and it must be the very file the run played.
  const QDir beside = QFileInfo(QFile::decodeName(Path)).absoluteDir();
  QList<QByteArray> files;
  for (const int slot : Round.Slots) {
    const auto index = static_cast<std::size_t>(slot - 1);
    QByteArray file = QByteArray::fromStdString(Header.Files[index]);
    if (!QFileInfo::exists(QFile::decodeName(file)) && QDir::isRelativePath(QFile::decodeName(file)))
      file = QFile::encodeName(beside.filePath(QFile::decodeName(file)));
    if (play::ProgramDigest(file.toStdString()) != Header.Digests[index])
      throw std::runtime_error(TWindowTexts::ProgramChanged(QFile::decodeName(file)).toStdString());
    files << file;
  }

  ResetGame();
  ChooseAndLoad(files);
  if (S->ProgramCount != static_cast<int>(files.size())) return;  // a file could not be read: said so
  cboGameType->setCurrentIndex(Header.Grid == kSmallGrid ? 0 : 1);
  cboGameTypeChange();
  S->OpcodeDelay = Header.Delays;
  ReplaySeed = Round.Seed;
  ReplayCycleLimit = Header.CycleLimit;
  StartMatch();
  // Opened at a later cycle: run there, and paused there to look.
  if (const std::optional<std::int32_t> cycle = std::exchange(ReplayStartCycle, std::nullopt); cycle && *cycle > 0) {
    TogglePause();
    RunToCycle(*cycle);
  }
}

}  // namespace tavik
