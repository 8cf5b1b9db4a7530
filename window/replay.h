#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "play/round_records.h"

namespace tavik {

// The rounds of a run as tavik-cli match --rounds-out recorded them: its
// header and every round line, checked as the records' own reader checks
// them. Throws the reader's errors (TPlayError, TFileError).
struct TRecordedRun {
  play::TRunHeader Header;
  std::vector<play::TRoundRecord> Rounds;  // in the file's order

  static TRecordedRun Read(const std::string& Path);
  // The round numbered Round, or nullptr.
  const play::TRoundRecord* Find(std::uint64_t Round) const;
  // A line a round for the player to choose from: its number, its winner
  // (or a draw) and its cycles.
  QStringList Choices() const;
};

}  // namespace tavik
