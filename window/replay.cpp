// Watching a recorded round again: the run's records, the round chosen,
// its programs in their slots (checked against the digests the run took),
// the run's arena and delays, and the round's seed.
#include "window/replay.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>

#include "core/match.h"
#include "files/file_error.h"
#include "play/digest.h"
#include "play/records_file.h"
#include "view/texts.h"
#include "window/untMain.h"

namespace tavik {

TRecordedRun TRecordedRun::Read(const std::string& Path) {
  play::TRecordsReader reader(Path);
  const std::optional<play::Json> first = reader.Next();
  if (!first) reader.Fail("no header: not a file of round records");
  TRecordedRun run{play::TRunHeader::FromJson(*first), {}};
  while (const std::optional<play::Json> line = reader.Next()) {
    run.Rounds.push_back(play::TRoundRecord::FromJson(*line, run.Header));
  }
  return run;
}

const play::TRoundRecord* TRecordedRun::Find(std::uint64_t Round) const {
  for (const play::TRoundRecord& r : Rounds) {
    if (r.Round == Round) return &r;
  }
  return nullptr;
}

QStringList TRecordedRun::Choices() const {
  QStringList choices;
  for (const play::TRoundRecord& r : Rounds) {
    const auto cycles = static_cast<std::int32_t>(r.Stats.Cycles);
    if (r.Winner == 0) {
      choices << TWindowTexts::RoundDrawn(r.Round, cycles);
    } else {
      const QString name = QStringLiteral("%1: %2").arg(r.Winner).arg(
          QString::fromStdString(Header.Names[static_cast<std::size_t>(r.Winner - 1)]));
      choices << TWindowTexts::RoundWon(r.Round, name, cycles);
    }
  }
  return choices;
}

std::optional<int> TfrmMain::StandardRoundChooser(QWidget* Parent, const QStringList& Choices) {
  bool ok = false;
  const QString chosen =
      QInputDialog::getItem(Parent, TWindowTexts::RoundsTitle(), TWindowTexts::ChooseRound(), Choices, 0, false, &ok);
  if (!ok) return std::nullopt;
  return static_cast<int>(Choices.indexOf(chosen));
}

void TfrmMain::OpenRecords(const QByteArray& Path, std::optional<std::uint64_t> Round) {
  Guard([&] {
    const std::string path = Path.toStdString();
    const TRecordedRun run = TRecordedRun::Read(path);  // its errors say what is wrong, and where
    const play::TRoundRecord* round = nullptr;
    if (Round) {
      round = run.Find(*Round);
      if (!round) throw std::runtime_error(TWindowTexts::NoSuchRound(*Round).toStdString());
    } else {
      if (run.Rounds.empty()) throw std::runtime_error(TWindowTexts::NoRounds().toStdString());
      const std::optional<int> chosen = ChooseRound(this, run.Choices());
      if (!chosen || *chosen < 0) return;
      round = &run.Rounds[static_cast<std::size_t>(*chosen)];
    }

    // The programs as the run read them: a file is found as it was given
    // (from where the tool ran, which is most often here), or beside the
    // records; and it must be the very file the run played.
    const QDir beside = QFileInfo(QFile::decodeName(Path)).absoluteDir();
    QList<QByteArray> files;
    for (const int slot : round->Slots) {
      const auto index = static_cast<std::size_t>(slot - 1);
      QByteArray file = QByteArray::fromStdString(run.Header.Files[index]);
      if (!QFileInfo::exists(QFile::decodeName(file)) && QDir::isRelativePath(QFile::decodeName(file)))
        file = QFile::encodeName(beside.filePath(QFile::decodeName(file)));
      if (play::ProgramDigest(file.toStdString()) != run.Header.Digests[index])
        throw std::runtime_error(TWindowTexts::ProgramChanged(QFile::decodeName(file)).toStdString());
      files << file;
    }

    ResetGame();
    ChooseAndLoad(files);
    if (S->ProgramCount != static_cast<int>(files.size())) return;  // a file could not be read: said so
    cboGameType->setCurrentIndex(run.Header.Grid == kSmallGrid ? 0 : 1);
    cboGameTypeChange();
    S->OpcodeDelay = run.Header.Delays;
    ReplaySeed = round->Seed;
    ReplayCycleLimit = run.Header.CycleLimit;
    StartMatch();
  });
}

}  // namespace tavik
