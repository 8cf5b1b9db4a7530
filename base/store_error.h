#pragma once

#include <stdexcept>

namespace tavik {

// What goes wrong with a file the tool keeps in SQLite (a hill, an
// evolver's state), in one line for the player: the file named, the problem
// said. The file is left as it was.
class TStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tavik
