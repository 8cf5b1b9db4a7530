/*
 * Keeps a bounded series of samples of each program's live machines, as flat rows of kMaxPrograms
 * counts beside a parallel list of cycles. Start or StartBefore sets the programs and the first
 * sample; Record then appends through Put, calling Thin when the arrays are full. Program slots
 * count from 1, columns in a row from 0.
 */
#include "window/population_history.h"

#include <algorithm>

#include "view/texts.h"

namespace tavik {

TPopulationHistory::TPopulationHistory()
    : Colors(kMaxPrograms),
      Cycles(kCapacity),
      Counts(static_cast<std::size_t>(kCapacity) * kMaxPrograms) {
  Names.reserve(kMaxPrograms);
}

void TPopulationHistory::StartBefore(const TGameState& S) {
  Start(S);
  Cycles[0] = 0;
  // Start has just stored the counts and the peak it found in S, so both are overwritten here.
  std::fill_n(Counts.begin(), ProgramCount, 1);
  Highest = ProgramCount > 0 ? 1 : 0;
}

void TPopulationHistory::Start(const TGameState& S) {
  ProgramCount = S.ProgramCount;
  Cells = S.GridSize * S.GridSize;
  Names.clear();
  for (int k = 1; k <= ProgramCount; ++k) {
    Names << ProgramNameText(S.Programs[k]);
    Colors[static_cast<std::size_t>(k - 1)] = S.Programs[k].Color;
  }
  Count = 0;
  Stride = 1;
  Highest = 0;
  Put(S);
}

void TPopulationHistory::Clear() {
  ProgramCount = 0;
  Count = 0;
}

void TPopulationHistory::Record(const TGameState& S) {
  if (ProgramCount == 0) return;
  // The newest sample stands for its stretch of cycles until the next one
  // on the stride comes; then it gives way.
  if (Count > 0 && Cycles[static_cast<std::size_t>(Count - 1)] % Stride != 0) --Count;
  // Cycles 0 to 2047 fill the arrays, and thinning leaves the 1024 even ones.
  if (Count == kCapacity) Thin();
  Put(S);
}

void TPopulationHistory::Put(const TGameState& S) {
  const auto at = static_cast<std::size_t>(Count);
  Cycles[at] = S.CycleCount;
  std::int32_t* row = &Counts[at * kMaxPrograms];
  for (int k = 1; k <= ProgramCount; ++k) {
    row[k - 1] = S.LiveCount[k];
    // The peak outlives its sample when that is dropped, so MaxLive never falls during a match.
    Highest = std::max(Highest, S.LiveCount[k]);
  }
  ++Count;
}

int TPopulationHistory::DiedOutAt(int Program) const {
  for (int i = 0; i < Count; ++i) {
    if (Live(i, Program) == 0) return i;
  }
  return -1;
}

// Keeps the samples on the doubled stride, in place.
void TPopulationHistory::Thin() {
  Stride *= 2;
  int kept = 0;
  for (int i = 0; i < Count; ++i) {
    if (Cycles[static_cast<std::size_t>(i)] % Stride != 0) continue;
    // kept never passes i, so no sample is overwritten before it has been read.
    Cycles[static_cast<std::size_t>(kept)] = Cycles[static_cast<std::size_t>(i)];
    std::copy_n(&Counts[static_cast<std::size_t>(i) * kMaxPrograms], kMaxPrograms,
                &Counts[static_cast<std::size_t>(kept) * kMaxPrograms]);
    ++kept;
  }
  Count = kept;
}

}  // namespace tavik
