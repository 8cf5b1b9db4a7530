#pragma once

#include <QObject>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "play/records_file.h"
#include "play/round_records.h"

namespace tavik {

// What the window keeps of a run's round records: the header, and of the
// rounds only those it can show, so that memory does not grow with the
// file: the first kListed to choose from, or the one round asked for.
struct TRecordedRun {
  // More rounds than this are not listed; the player gives a number.
  static constexpr std::uint64_t kListed = 1000;

  play::TRunHeader Header;
  std::vector<play::TRoundRecord> Rounds;  // those kept, in the file's order
  std::uint64_t RoundsRead = 0;            // every round of the file

  // The round numbered Round among those kept, or nullptr.
  const play::TRoundRecord* Find(std::uint64_t Round) const;
  // A line a round kept for the player to choose from: its number, its
  // winner (or a draw) and its cycles.
  QStringList Choices() const;
};

// The rounds a file with this header holds: its shard's share of the run.
std::uint64_t RoundsExpected(const play::TRunHeader& Header);

// Reads a file of round records for the window: the header at once, the
// round lines on a thread of its own, so that the window paints and answers
// while a large file is read. Every line is checked as the records' own
// reader checks it, the last as the first: a file is shown only when all of
// it is right, and a bad line is named by its file and line.
class TRecordsLoad : public QObject {
 public:
  // Opens Path and reads its header: a match's (match --rounds-out) or a
  // hill's share's (hill add --shard --rounds-out); throws the reader's
  // errors (TPlayError).
  explicit TRecordsLoad(const std::string& Path);
  // Gives up a read not done and waits for its thread.
  ~TRecordsLoad() override;
  TRecordsLoad(const TRecordsLoad&) = delete;
  TRecordsLoad& operator=(const TRecordsLoad&) = delete;

  const play::TRunHeader& Header() const { return Run.Header; }
  // The rounds the file should hold, by its header.
  std::uint64_t RoundsExpected() const { return Expected; }

  // Reads the rounds, keeping round Wanted or, with none, those to list,
  // and calls Done on the window's thread when the file is read (or found
  // wrong). Once.
  void Start(std::optional<std::uint64_t> Wanted, std::function<void()> Done);

  // How far the read is, from any thread.
  std::uint64_t Size() const { return FileSize; }
  std::uint64_t BytesRead() const { return Bytes.load(); }
  std::uint64_t RoundsRead() const { return Rounds.load(); }

  // After Done: what was kept; throws what was wrong with the file.
  TRecordedRun Take();

 private:
  void Read(std::optional<std::uint64_t> Wanted);

  std::unique_ptr<play::TRecordsReader> Reader;
  TRecordedRun Run;
  std::exception_ptr Error;
  std::function<void()> OnDone;
  std::uint64_t FileSize = 0;
  std::uint64_t Expected = 0;
  std::atomic<std::uint64_t> Bytes{0}, Rounds{0};
  std::atomic<bool> Stop{false};
  std::thread Thread;
};

}  // namespace tavik
