#pragma once
// A fixed-size array indexed from 1, for the designers' slot arrays (ALAYOUT, APRINTS): slot n
// is element n, as the slot numbers are written everywhere else.

#include <cassert>
#include <vector>

template <class T>
class OneBasedArray {
public:
  explicit OneBasedArray(int size) : items_(static_cast<size_t>(size > 0 ? size : 0)) {}

  int size() const { return static_cast<int>(items_.size()); }
  bool has(int slot) const { return slot >= 1 && slot <= size(); }

  T& operator[](int slot) {
    assert(has(slot));
    return items_.at(static_cast<size_t>(slot - 1));
  }
  const T& operator[](int slot) const {
    assert(has(slot));
    return items_.at(static_cast<size_t>(slot - 1));
  }

private:
  std::vector<T> items_;
};
