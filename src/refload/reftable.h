// The creation table of the reference collections (which collection class
// and item class each fixed number gets, where it hangs in the classifier
// hierarchy, how its classifier is set up) and the order in which the
// collections are loaded. Plain data: the loader (refloader.h) walks it, and
// the reference server creates the same collections from it.
#pragma once

#include <cstdint>
#include <span>

namespace vq {

// A classifier setting the table leaves at the classifier's default.
inline constexpr int8_t kUnset = -1;

// Entry flags.
enum : uint8_t {
  // Skipped while the exchange collections are created (collection mode 1000).
  cfNotInExchange = 1,
  // Source mode 1 whatever the global source mode.
  cfSourceMode1 = 2,
  // The collection's list of blob names is made at once, empty.
  cfEmptyBlobNames = 4,
  // The row creates nothing: it adds the collection created earlier under
  // RefNo as a further leaf collection of Parent.
  cfLeafOnly = 8,
};

// The parent index built over a classifier and a link collection.
enum TParentIndexKind : uint8_t { piNone, piDishGroups, piEmployeeRoles };

// One row of the creation table, in creation order.
struct TRefCreationEntry {
  int16_t RefNo;
  // The table name the number carries in the number-to-name table.
  const char* TableName;
  // Class names as the class registry knows them; null in a cfLeafOnly row.
  const char* CollectionClass;
  const char* ItemClass;
  // Empty: the data name is the table name.
  const char* DataName;
  // The classifier this collection is a leaf collection of; 0 for none.
  int16_t Parent;
  // Classifier settings (kUnset / null / false: the classifier's default).
  int8_t ChildMode;
  int8_t LeafLinkMode;
  int8_t HierarchyFlags;
  bool FlatTree;
  const char* ParentPropName;
  uint8_t Flags;
  // Built over this collection once every collection exists.
  TParentIndexKind ParentIndex;

  bool IsLeafOnly() const { return (Flags & cfLeafOnly) != 0; }
  // A row that gives classifier settings, so its collection must be a classifier.
  bool HasClassifierSettings() const {
    return ChildMode != kUnset || LeafLinkMode != kUnset || HierarchyFlags != kUnset || FlatTree ||
           ParentPropName != nullptr;
  }
};

// Every row, in creation order.
std::span<const TRefCreationEntry> RefCreationTable();
// The rows that create a collection (the table less its cfLeafOnly rows).
int RefCreationCollectionCount();
// True when some row of table (the creation table when empty) hangs a leaf
// collection under refNo.
bool RefCreationHasLeaves(int16_t refNo, std::span<const TRefCreationEntry> table = {});
// The creating row of refNo; null when the table has none.
const TRefCreationEntry* FindRefCreationEntry(int16_t refNo);

// One step of the load order.
struct TRefLoadStep {
  int16_t RefNo;
  // Left out while the exchange collections load.
  bool NotInExchange;
};

// The load order; DEVICES stands in it twice.
std::span<const TRefLoadStep> RefLoadOrder();

}  // namespace vq
