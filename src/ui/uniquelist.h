// Lists that hold each entry once, at the place where it was added last:
// the grid and the inspector keep their selections and class lists in them,
// so the entry added last decides which one counts as the latest.
#pragma once

#include <algorithm>
#include <vector>

#include "rtl/forward.h"

namespace vq {

class TUniqueList {
 public:
  // Appends the pointer; an earlier occurrence of it is removed first.
  int Add(void* item) {
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    items_.push_back(item);
    return Count() - 1;
  }
  void* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }
  // True when every entry is nil (an empty list too).
  bool AllNil() const {
    return std::all_of(items_.begin(), items_.end(), [](void* p) { return p == nullptr; });
  }

 private:
  std::vector<void*> items_;
};

// The same for classes.
class TvqClassesList : public TUniqueList {
 public:
  int Add(TClass cls) { return TUniqueList::Add(const_cast<void*>(static_cast<const void*>(cls))); }
  TClass Items(int index) const { return static_cast<TClass>(TUniqueList::Items(index)); }
};

}  // namespace vq
