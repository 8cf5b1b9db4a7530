#pragma once

#include <stdexcept>

namespace tavik::play {

// Round records that cannot be those of the run they claim, or a run that
// cannot be played: what() says what is wrong, in words for the player.
class TPlayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tavik::play
