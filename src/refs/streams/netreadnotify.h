// The interface through which a sorted collection follows the object reader
// item by item; kept apart so collections need not include the reader.
#pragma once

namespace vq {

class TIdentItem;
class TNetReader;

// Implemented by sorted collections that follow a read item by item.
class INetReadNotify {
 public:
  virtual ~INetReadNotify() = default;
  // True asks the reader to compare each existing item before and after.
  virtual bool DetectsChanges(TNetReader& reader) { return false; }
  // After an item was read; changed is true unless a comparison found no difference.
  virtual void ItemRead(TIdentItem* item, bool isNew, bool changed) {}
  // An item failed; clearing reraise skips that item and goes on.
  virtual void ItemReadError(TIdentItem* item, bool isNew, bool& reraise) {}
};

}  // namespace vq
