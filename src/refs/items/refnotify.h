// Change notifications of reference collections: the change kinds, the
// procedure entries (a function with the object it belongs to) and the three
// fixed-size lists a collection keeps: before a change, after it on the
// changing task, after it on task 0 through a synchronised call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

namespace vq {

class TObject;
class TReferentCollection;
class TReferentItem;

enum TNotifyChangeType : uint8_t {
  nInserted,
  nUpdated,
  nDeleted,
  nItemDestroied,
  nBlobChanged,
  nOtherInfoChanged,
  nUnlockedOnLogin,
  nParentChanged,
  nTreeChildAdded,
  nLeafChildAdded,
  nTreeChildRemoved,
  nLeafChildRemoved,
  nCollectionLoaded,
  nCollectionDestroied,
  nPriorityOrderChanged,
  nAddedAsChild,
  nRefPropsChanged,
  nRefPropsValuesChanged,
  nDeletedAsChild,
  nLeafAdded,
  nLeafRemoved,
};

// What a notification procedure receives. Ident is IllegalIdent for a change
// of the whole collection and 0 for its destruction.
struct TNotifyArgs {
  TReferentCollection* Collection = nullptr;
  int32_t Ident = 0;
  int32_t Value = 0;
  TReferentItem* Other = nullptr;
  uint8_t Origin = 0;
  TNotifyChangeType ChangeType = nInserted;
  TReferentItem* Item = nullptr;
};

// A registered procedure: Code called with Object. Two entries are the same
// procedure when code and object are equal.
struct TRefNotifyProc {
  using TCode = void (*)(void* object, const TNotifyArgs& args);
  TCode Code = nullptr;
  void* Object = nullptr;
  // The class name of Object for error reports; null when it has none.
  std::string (*ClassNameOf)(const void* object) = nullptr;

  bool IsSet() const { return Code != nullptr; }
  bool operator==(const TRefNotifyProc& other) const { return Code == other.Code && Object == other.Object; }
};

namespace detail {
std::string ObjectClassName(const TObject* object);
}

// The entry that calls object->*Method(args).
template <auto Method, class T>
TRefNotifyProc NotifyMethod(T* object) {
  TRefNotifyProc proc;
  proc.Code = [](void* self, const TNotifyArgs& args) { (static_cast<T*>(self)->*Method)(args); };
  proc.Object = object;
  if constexpr (std::is_base_of_v<TObject, T>)
    proc.ClassNameOf = [](const void* self) { return detail::ObjectClassName(static_cast<const T*>(self)); };
  return proc;
}

// Index of the three lists.
enum : int { kNotifyBefore = 0, kNotifyAfter = 1, kNotifySync = 2 };
inline constexpr int kMaxNotifyProcs = 100;

// The listeners of one collection: the three lists, each at most
// kMaxNotifyProcs long, entries packed from the start in the order they came.
// The collection announces its changes to them (NotifyBefore, NotifyAfter).
class TRefNotifyLists {
 public:
  // owner names the collection in the error of a full list.
  explicit TRefNotifyLists(const TReferentCollection& owner) : owner_(owner) {}
  TRefNotifyLists(const TRefNotifyLists&) = delete;
  TRefNotifyLists& operator=(const TRefNotifyLists&) = delete;

  // Adds to the before (kNotifyBefore) or after (kNotifyAfter) procedures.
  void Add(bool before, const TRefNotifyProc& proc) { AddToList(before ? kNotifyBefore : kNotifyAfter, proc); }
  // Appends to list 0..2 (EBaseReferentException for another list); the
  // 101st entry raises EBaseReferentException, a procedure already in the
  // list is logged (356) and added again. Answers list.
  int AddToList(int list, const TRefNotifyProc& proc);
  void Remove(bool before, const TRefNotifyProc& proc) { RemoveFromList(before ? kNotifyBefore : kNotifyAfter, proc); }
  // Removes every entry of that procedure; nothing for another list.
  void RemoveFromList(int list, const TRefNotifyProc& proc);
  // Removes the entries of object from all three lists.
  void RemoveAllOf(const void* object);

  bool Empty() const { return counts_[0] == 0 && counts_[1] == 0 && counts_[2] == 0; }
  bool Contains(int list, const TRefNotifyProc& proc) const;
  int32_t Count(int list) const { return counts_[size_t(list)]; }
  const TRefNotifyProc& At(int list, int32_t index) const { return procs_[size_t(list)][size_t(index)]; }

 private:
  const TReferentCollection& owner_;
  std::array<std::array<TRefNotifyProc, kMaxNotifyProcs>, 3> procs_{};
  std::array<int32_t, 3> counts_{};
};

}  // namespace vq
