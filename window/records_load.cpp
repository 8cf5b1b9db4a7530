// Round records read off the window's thread, keeping only what is shown.
#include "window/records_load.h"

#include <QMetaObject>

#include "play/play_error.h"
#include "view/texts.h"
#include "window/share_records.h"

namespace tavik {

// Divides the run's rounds by its shards, rounding up: 10 rounds over 4 shards give 2 and a
// remainder, so 3. Shards must not be zero.
std::uint64_t RoundsExpected(const play::TRunHeader& Header) {
  const std::uint64_t all = Header.RoundCount();
  const auto shards = static_cast<std::uint64_t>(Header.Shards);
  return all / shards + (all % shards != 0);
}

// Goes through the kept rounds in file order. The pointer is into Rounds, so it holds only while
// that vector is neither changed nor destroyed.
const play::TRoundRecord* TRecordedRun::Find(std::uint64_t Round) const {
  for (const play::TRoundRecord& r : Rounds) {
    if (r.Round == Round) return &r;
  }
  return nullptr;
}

// Line i stands for Rounds[i]: RecordsRead uses the chosen index on Rounds directly, so no round
// may be skipped or reordered here. Winner counts from 1, with 0 for a draw, hence the - 1 into
// Names.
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

TRecordsLoad::TRecordsLoad(const std::string& Path) : Reader(std::make_unique<play::TRecordsReader>(Path)) {
  const std::optional<play::Json> first = Reader->Next();
  if (!first) Reader->Fail("no header: not a file of round records");
  // A match's records, or a share of a hill's challenge, whose programs
  // are found by their digests.
  if (IsShareHeader(*first)) {
    // An error of ReadShareHeader doesn't know the reader's place in the file, so it is passed on
    // through Fail.
    try {
      TShareRun share = ReadShareHeader(*first, Path);
      Run.Header = std::move(share.Header);
      Expected = share.Rounds;
    } catch (const play::TPlayError& e) {
      Reader->Fail(e.what());
    }
  } else {
    Run.Header = play::TRunHeader::FromJson(*first);
    // Qualified because the member of the same name hides the free function.
    Expected = tavik::RoundsExpected(Run.Header);
  }
  FileSize = Reader->Size();
  Bytes = Reader->BytesRead();
}

TRecordsLoad::~TRecordsLoad() {
  // Set before the join, so that Read leaves its loop after the line in hand instead of reading to
  // the end.
  Stop = true;
  if (Thread.joinable()) Thread.join();
}

void TRecordsLoad::Start(std::optional<std::uint64_t> Wanted, std::function<void()> Done) {
  // Stored before the thread exists, since Read may finish at once and queue the call.
  OnDone = std::move(Done);
  Thread = std::thread([this, Wanted] { Read(Wanted); });
}

void TRecordsLoad::Read(std::optional<std::uint64_t> Wanted) {
  try {
    while (!Stop) {
      const std::optional<play::Json> line = Reader->Next();
      if (!line) break;
      // What is wrong with a round is told at its line, as merge tells it.
      std::optional<play::TRoundRecord> round;
      try {
        round = play::TRoundRecord::FromJson(*line, Run.Header);
      } catch (const play::TPlayError& e) {
        Reader->Fail(e.what());
      }
      // With a round wanted, the first of that number is kept and a duplicate ignored; otherwise
      // the first kListed are. Later lines are still parsed and counted.
      const bool keep = Wanted ? round->Round == *Wanted && Run.Rounds.empty()
                               : Run.Rounds.size() < TRecordedRun::kListed;
      if (keep) Run.Rounds.push_back(std::move(*round));
      ++Run.RoundsRead;
      Rounds = Run.RoundsRead;
      Bytes = Reader->BytesRead();
    }
  } catch (...) {
    // An exception leaving the thread's function would end the program, so it is held here for
    // Take to rethrow.
    Error = std::current_exception();
  }
  if (Stop) return;
  // Delivered on the window's thread; dropped if this is gone by then.
  QMetaObject::invokeMethod(
      this, [this] { OnDone(); }, Qt::QueuedConnection);
}

TRecordedRun TRecordsLoad::Take() {
  // The join comes first: Run and Error have no lock, and only after it is the thread surely done
  // writing them. Run is moved out, so this works once.
  if (Thread.joinable()) Thread.join();
  if (Error) std::rethrow_exception(Error);
  return std::move(Run);
}

}  // namespace tavik
