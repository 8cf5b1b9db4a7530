#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/game_state.h"

namespace tavik {

// The live machines of every program over the cycles of one match, visible
// or a tournament, for the population window. It is kept from the match's
// start until the next start, also after the match has ended or been cleared.
//
// The memory is taken once: at most Capacity samples. When they are used up,
// every other one is dropped and from then on only every second cycle is
// kept, and so on, so a match of any length fits; the newest cycle is always
// there, so the plot ends where the match stands.
class TPopulationHistory {
 public:
  static constexpr int kCapacity = 2048;

  TPopulationHistory();

  // A new match: its programs, names and colours, and its first sample.
  void Start(const TGameState& S);
  // A match about to start (a tournament, which shows nothing until it has
  // ended): its programs, and the first sample, one machine each at cycle 0.
  void StartBefore(const TGameState& S);
  // No match to show.
  void Clear();
  // The counts after a cycle; nothing when no match has been started.
  void Record(const TGameState& S);

  int Programs() const { return ProgramCount; }  // 0: nothing to show
  int Samples() const { return Count; }
  std::int32_t Cycle(int Sample) const { return Cycles[static_cast<std::size_t>(Sample)]; }
  std::int32_t Live(int Sample, int Program) const {
    return Counts[static_cast<std::size_t>(Sample) * kMaxPrograms + static_cast<std::size_t>(Program - 1)];
  }
  std::int32_t MaxLive() const { return Highest; }
  int ArenaCells() const { return Cells; }  // of the match's arena
  // The first sample in which the program has no machine left; -1 while it
  // has (a program that has died out never comes back).
  int DiedOutAt(int Program) const;
  const QString& Name(int Program) const { return Names[Program - 1]; }
  std::uint32_t Color(int Program) const { return Colors[static_cast<std::size_t>(Program - 1)]; }

 private:
  void Put(const TGameState& S);
  void Thin();

  int ProgramCount = 0;
  int Cells = 0;
  QList<QString> Names;
  std::vector<std::uint32_t> Colors;
  std::vector<std::int32_t> Cycles;  // Capacity entries, Count in use
  std::vector<std::int32_t> Counts;  // Capacity rows of kMaxPrograms
  int Count = 0;
  std::int32_t Stride = 1;  // only cycles that are a multiple of it stay
  std::int32_t Highest = 0;
};

}  // namespace tavik
