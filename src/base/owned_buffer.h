// Buffers owned by what holds them, for memory whose size comes from a file or from the
// user: the allocation fails softly, giving an empty owner, so that the failure is
// reported where it occurs (as every allocation failure is) rather than thrown, and the
// memory goes with its owner on every path out.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace kovu {

template <class T>
using OwnedArray = std::unique_ptr<T[]>;

// n elements, left as they come (as malloc leaves them); empty when memory is short.
template <class T>
OwnedArray<T> owned_array(size_t n) {
  return OwnedArray<T>(new (std::nothrow) T[n > 0 ? n : 1]);
}
// n elements set to zero (as calloc gives them); empty when memory is short.
template <class T>
OwnedArray<T> owned_zeroed(size_t n) {
  return OwnedArray<T>(new (std::nothrow) T[n > 0 ? n : 1]());
}

}  // namespace kovu
