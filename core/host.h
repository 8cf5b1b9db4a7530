#pragma once

#include <cstdint>
#include <optional>

namespace tavik {

// What match control needs from whoever shows the game: the two timers, the
// arena-size list, the chosen-program list, a redraw, and the seed of a new
// match. The window implements it with its widgets; THeadlessHost below
// stands in for tournaments without a window, tests and the command-line tool.
class TGameHost {
 public:
  virtual ~TGameHost() = default;

  virtual void SetCycleTimer(bool enabled) = 0;    // tmrMain
  virtual bool CycleTimerEnabled() const = 0;
  virtual void SetSecondsTimer(bool enabled) = 0;  // tmrTime
  virtual void SetArenaSizeListVisible(bool visible) = 0;  // cboGameType
  virtual void ClearChosenList() = 0;              // lstProgs
  virtual void DrawScene() = 0;
  // After each cycle of a tournament, which draws nothing: what the window
  // shows of the match once it has ended (its population) is noted here.
  virtual void TournamentCycleEnded() {}

  // The seed of the match about to start; a fresh clock reading by default.
  virtual std::uint64_t MatchSeed();
};

// A host with no window: it remembers what the window would show, so that
// pause and the victory check behave exactly as in the window, and it can
// hand every match a fixed seed.
class THeadlessHost : public TGameHost {
 public:
  THeadlessHost() = default;
  explicit THeadlessHost(std::uint64_t seed) : FixedSeed(seed) {}

  void SetCycleTimer(bool enabled) override { CycleTimer = enabled; }
  bool CycleTimerEnabled() const override { return CycleTimer; }
  void SetSecondsTimer(bool enabled) override { SecondsTimer = enabled; }
  void SetArenaSizeListVisible(bool visible) override { ArenaSizeListVisible = visible; }
  void ClearChosenList() override { ++ChosenListClears; }
  void DrawScene() override { ++Draws; }
  std::uint64_t MatchSeed() override;

  std::optional<std::uint64_t> FixedSeed;
  bool CycleTimer = false;
  bool SecondsTimer = false;
  bool ArenaSizeListVisible = true;
  int ChosenListClears = 0;
  int Draws = 0;
};

// A fast-changing clock reading, as a seed.
std::uint64_t ClockSeed();

}  // namespace tavik
