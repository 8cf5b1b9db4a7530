#pragma once

#include <cstdint>
#include <string>

#include "play/round_records.h"

namespace tavik {

// The records of a share of a hill's challenge (tavik-cli hill add --shard
// I/N --rounds-out) read as a run the window can play again. A share's
// header names its programs by digest alone: each is looked for among the
// program files and sources beside the records, and then in the directory
// the game was started in (hill export writes a hill's members there).

// Whether the first line of a records file is a share's header.
bool IsShareHeader(const play::Json& Header);

// The run a share's header describes: its rules, and its programs in the
// order the rounds' slots number them (each program once, as it first
// plays), each as the file found for its digest. Throws TPlayError for a
// header that is no share's, or a program no file was found for.
struct TShareRun {
  play::TRunHeader Header;
  std::uint64_t Rounds = 0;  // the rounds of this share
};
TShareRun ReadShareHeader(const play::Json& Header, const std::string& RecordsPath);

}  // namespace tavik
