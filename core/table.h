#pragma once

#include <cassert>
#include <cstddef>

namespace tavik {

// A fixed table indexed from 1, so that every index in the code reads as the
// game's rules write it (slot 1 is the first program, register 12 the last).
// Debug builds check every index; release builds index the storage directly.
template <class T, int N>
struct TTable {
  T Items[N];

  static constexpr int Size = N;

  constexpr T& operator[](int i) {
    assert(i >= 1 && i <= N);
    return Items[i - 1];
  }
  constexpr const T& operator[](int i) const {
    assert(i >= 1 && i <= N);
    return Items[i - 1];
  }

  constexpr T* begin() { return Items; }
  constexpr T* end() { return Items + N; }
  constexpr const T* begin() const { return Items; }
  constexpr const T* end() const { return Items + N; }
};

}  // namespace tavik
