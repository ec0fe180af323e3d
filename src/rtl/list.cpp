#include "rtl/list.h"

#include <algorithm>
#include <string>

#include "rtl/sysutils.h"

namespace vq {

VQ_BEGIN_CLASS(TList)
VQ_END_CLASS

void TList::CheckIndex(int32_t index, int32_t limit) const {
  if (index < 0 || index > limit) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

int32_t TList::Add(void* item) {
  items_.push_back(item);
  return Count() - 1;
}

void TList::Insert(int32_t index, void* item) {
  CheckIndex(index, Count());
  items_.insert(items_.begin() + index, item);
}

void TList::Delete(int32_t index) {
  CheckIndex(index, Count() - 1);
  items_.erase(items_.begin() + index);
}

int32_t TList::IndexOf(const void* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
}

int32_t TList::Remove(const void* item) {
  int32_t index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Items(int32_t index) const {
  CheckIndex(index, Count() - 1);
  return items_[static_cast<size_t>(index)];
}

void TList::SetItems(int32_t index, void* item) {
  CheckIndex(index, Count() - 1);
  items_[static_cast<size_t>(index)] = item;
}

}  // namespace vq
