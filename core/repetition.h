#pragma once

#include <memory>

#include "core/game_state.h"

namespace tavik {

// Remembers a match as it stands and tells when it stands exactly so again.
// Everything that decides what happens next is compared: the generator, the
// live counts, and every cell of the active square with its registers and
// code; of a free cell only what a machine made there by crt inherits (its
// Wait, registers and code). Generations and highest generations are left
// out: no rule reads them but to raise them, so they never change what
// happens. Acted is left out too: every cycle begins by clearing it.
//
// A match that stands as it stood cycles before repeats from there on: every
// cycle runs on what is compared, and the victory check reads only the live
// counts.
class TRepetitionWatch {
 public:
  TRepetitionWatch();
  ~TRepetitionWatch();

  // Remembers the match as it stands now; its code tables only withCode.
  // Without them, the arena's count of code writes tells whether they
  // stand as they stood.
  void Remember(const TGameState& S, bool withCode = false);

  // Whether the match stands exactly as when last remembered (false before
  // anything was). When all but the code tables stands so, the tables were
  // written since, and they were not kept, it cannot tell: it answers false
  // and remembers the match now with its tables, so that the match standing
  // so again is told.
  bool Repeats(const TGameState& S);

 private:
  struct TSnapshot;
  std::unique_ptr<TSnapshot> Last;
};

}  // namespace tavik
