#pragma once

#include <cstdint>
#include <memory>

#include "core/game_state.h"

namespace tavik {

// Tells whether any machine of the active square may ever execute a kll
// from the game as it stands, on the rules alone; false means no machine
// will ever be destroyed, so no live count will ever fall again.
//
// It errs only towards true. Every code table of the active square (free
// cells too: a machine made by crt inherits the entries beyond its slice) is
// summed up entry by entry, and a machine at entry j is taken to run anything
// that any table holds at entry j. A crt copies entries that exist into other
// entries, so what may ever stand at entry j grows only along the copies that
// the reachable crt entries can make (each slice taken to run on to the end
// of the table); an IP moves on only as the entries it can meet send it, and
// a machine made by crt starts at entry 1. A kll can run when it may stand at
// an entry that an IP may reach.
//
// Asked again and again during one match, it sums up the tables again only
// when the arena's code was written since the last time.
class TKillAnalysis {
 public:
  TKillAnalysis();
  ~TKillAnalysis();
  TKillAnalysis(const TKillAnalysis&) = delete;
  TKillAnalysis& operator=(const TKillAnalysis&) = delete;

  bool Possible(const TGameState& S);

 private:
  struct TTables;
  void SumUpTables(const TGameState& S);

  // The tables as summed up, and of which game, when.
  std::unique_ptr<TTables> Tables;
  const TGameState* SummedGame = nullptr;
  std::uint64_t SummedAt = 0;  // the arena's CodeWrites
  int SummedGrid = 0;
};

}  // namespace tavik
