// The making of items that a reader fills from stored data, told apart from
// the making of new items: only new items get a generated GUID.
#pragma once

namespace vq {

// Marks, for the thread that makes it, the making of items that a reader
// fills from stored data (a stream, a database, an import): while one lives
// they start without a generated GUID and keep only the one the data gives,
// so a stored item without GUID is read back without one. Nests.
class TStoredItemScope {
 public:
  TStoredItemScope();
  ~TStoredItemScope();
  TStoredItemScope(const TStoredItemScope&) = delete;
  TStoredItemScope& operator=(const TStoredItemScope&) = delete;
  static bool Active();
};

}  // namespace vq
