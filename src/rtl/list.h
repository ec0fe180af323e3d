// TList: the class library's plain list of untyped pointers, for code that
// keeps objects or memory blocks it frees itself (see ClearListItems in
// core). The list never owns or frees what it points to.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/object.h"

namespace vq {

class TList : public TObject {
  VQ_OBJECT(TList, TObject)

 public:
  TList() = default;
  ~TList() override = default;

  // Appends item (nil too); answers its index.
  int32_t Add(void* item);
  // Puts item at index, 0..Count; raises EListError "List index out of
  // bounds (%d)" otherwise.
  void Insert(int32_t index, void* item);
  // Removes the slot at index (0..Count-1, else EListError as above).
  void Delete(int32_t index);
  // The first index holding item, or -1.
  int32_t IndexOf(const void* item) const;
  // Deletes the first slot holding item; answers its former index or -1.
  int32_t Remove(const void* item);
  // Empties the list.
  void Clear() { items_.clear(); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // The item at index (0..Count-1, else EListError as above).
  void* Items(int32_t index) const;
  void SetItems(int32_t index, void* item);

 private:
  void CheckIndex(int32_t index, int32_t limit) const;

  std::vector<void*> items_;
};

}  // namespace vq
