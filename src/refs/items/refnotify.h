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

// The three lists of one collection, with their counts.
struct TRefNotifyLists {
  std::array<std::array<TRefNotifyProc, kMaxNotifyProcs>, 3> Procs{};
  std::array<int32_t, 3> ProcCounts{};

  bool Empty() const { return ProcCounts[0] == 0 && ProcCounts[1] == 0 && ProcCounts[2] == 0; }
  bool Contains(int list, const TRefNotifyProc& proc) const;
};

}  // namespace vq
