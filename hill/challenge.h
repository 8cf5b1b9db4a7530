#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hill/line_ups.h"
#include "hill/standings.h"

namespace tavik::hill {

// A program about to challenge, as read from its file.
struct TChallenger {
  std::string File;    // as given
  std::string Text;    // the program file's bytes (a source's: as assembled)
  std::string Digest;  // of the bytes
  std::string Name;    // decoded
  std::string Author;
  std::string Code;    // its instructions alone (CodeOf): the same for the same code under any name
  std::string Source;  // a source's .tas text, kept beside the program; empty for a program file
};

// A program's instructions as bytes, without its name line: two programs
// whose code is the same have the same.
std::string CodeOf(const std::string& programText);

// The largest program file a hill takes: a hundred lines of a few bytes,
// with room to spare for comments.
inline constexpr std::size_t kMaxProgramBytes = 1 << 20;

// Reads a program file or a source (.tas) to challenge with, its bytes read
// once: a source challenges as the program file it assembles to, so that the
// two are the same member, and keeps its text for its page. A file that
// cannot be read is a THillError naming it; a source that does not assemble
// throws TSourceErrors.
TChallenger ReadChallenger(const std::string& path, const std::string& author);

// A program file's (or source's) bytes, up to kMaxProgramBytes; a file that
// cannot be read is a THillError naming it.
std::string ReadProgramFile(const std::string& path);

// A challenger from a program file's bytes already in hand (a source
// assembled in memory): known by those bytes, as if read from a file.
TChallenger ProgramChallenger(const std::string& path, std::string text, const std::string& author);

// The date a hill records, UTC ("2026-12-17 14:55:02"): now, or
// SOURCE_DATE_EPOCH when set, so that a hill and its pages can be remade
// byte for byte.
std::string HillDate();

// Refuses, before anything is played, a challenger that is a member of the
// hill now or has a member's code under another name (a THillError naming
// both). Challenge checks again, for members that came on meanwhile.
void RefuseMembersCode(const std::string& hillPath, const std::vector<TChallenger>& challengers);

// How a challenge went.
struct TChallengeOutcome {
  std::optional<int> Place;        // in the hill afterwards; none: it did not get on
  int Field = 0;                   // programs ranked: the members and the challenger
  std::vector<TStanding> Left;     // who left, with the place each had in the field
  std::vector<TStanding> Standings;  // the hill afterwards
  std::vector<TStanding> Ranked;     // the whole field as ranked, before anyone left
  TStanding Mine;                    // the challenger as ranked in the field
  // Its rounds against each member (a pairs hill), or each member's tally
  // in the field (a melee hill), in the members' order before the challenge.
  std::vector<TAgainst> Against;
  int Rounds = 0;      // the hill's rounds a pair (a field)
  bool Melee = false;
  int LineUpsPlayed = 0;             // pairs (or fields) played here
  const char* Unit = "pairs";        // what they are
  std::uint64_t RoundsPlayed = 0;
};

// What plays a challenge's line-ups: here on threads (PlayLineUps), or
// from shares played elsewhere. None: stopped, nothing to enter.
using TLineUpPlayer =
    std::function<std::optional<std::vector<TLineUpResult>>(const THillRules&, const std::vector<TLineUp>&)>;

// What else a challenge writes in the transaction that enters it (a
// server's queue row marked done), given the challenge's id; it may change
// the outcome it is given (a member replaced), before the commit.
using TAlsoWrite = std::function<void(const THillStore& store, std::int64_t challenge, TChallengeOutcome& outcome)>;

// The challenger plays every member it has not played (a melee hill: the
// whole new field), the field is ranked and the last leave until the hill
// holds its size. With enter, the result is written in one transaction,
// after checking that the members are those it played against (if not, it
// plays the pairs it is missing and checks again); without, nothing is
// written. Rounds are played with no lock held, so other commands can read
// and write the hill meanwhile. None when stopped: the hill is as it was.
std::optional<TChallengeOutcome> Challenge(const std::string& hillPath, const TChallenger& challenger,
                                           const TLineUpPlayer& play, bool enter, const TAlsoWrite& alsoWrite = {});

}  // namespace tavik::hill
