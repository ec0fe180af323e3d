// Item codes and code universes: sets of collections that share one number
// space for one property (Code, ExtCode, ...). The program-wide controller
// checks codes, finds the next free one, derives children's codes from their
// parent's and hands out codes reserved for required-property lists.
// Used on the GUI task only; holds no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/system/errors.h"

namespace vq {

class TReferentItem;
class TCustomNamedClassifierItem;

extern tErrorDescr eCodeInvalid;   // 491
extern tErrorDescr eCodeAssigned;  // 462
extern tErrorDescr eCodeExceeded;  // 5096

// A used code with the item that bears it.
using TUsedCode = std::pair<int32_t, TReferentItem*>;
using TUsedCodes = std::vector<TUsedCode>;
// (collection number, property, upper bound, lower bound, out codes, item to leave out).
using TCodeCollector = std::function<void(int32_t, const std::string&, int32_t, int32_t, TUsedCodes&, TReferentItem*)>;

class TCodeUniverse {
 public:
  std::vector<int32_t> RefNos;
  std::string PropName;
  std::string Caption;
  bool DeletedKeepCodes = false;
  TCodeCollector Collector;
  int32_t LowCode = -1;  // -1: none
  int32_t HighCode = INT32_MAX;
  bool Unique = true;
};

class TCodeController {
 public:
  // Raises Evq7BasicError "Ref %d with PropName %s is already included in
  // existing universe." for a number already in a universe of that property.
  TCodeUniverse* RegisterUniverse(const std::vector<int32_t>& refNos, TCodeCollector collector,
                                  const std::string& caption, bool deletedKeepCodes, const std::string& propName);
  // The first universe holding refNo for propName (without case); null when none.
  TCodeUniverse* FindUniverse(int32_t refNo, const std::string& propName) const;
  // The codes lo..hi of the universe of (refNo, propName) (refNo alone when
  // none), leaving out the item; sorted by code.
  TUsedCodes UsedCodes(int32_t refNo, const std::string& propName, int32_t lo, int32_t hi,
                       TReferentItem* leaveOut) const;
  // 491 for a code below 1, 462 when a stored item of the universe bears it.
  // Deleted items are checked only where the universe keeps deleted codes.
  void CheckCode(TCustomNamedClassifierItem* item, const std::string& propName, bool deleted, int32_t code) const;
  // The preferred code when free, else the first gap from start (1 for 0).
  // 5096 when the answer is above the universe's highest code.
  int32_t NextFreeCode(int32_t refNo, const std::string& propName, int32_t start, TReferentItem* leaveOut,
                       const std::string& preferred) const;
  // The code for a new child under parent: 110, 120, ... under a parent
  // coded 100; the next free code from the parent's when that is not possible.
  int32_t ChildCode(int32_t refNo, TCustomNamedClassifierItem* parent, const std::string& preferred,
                    const std::string& propName, TReferentItem* child) const;
  // Consecutive codes for required-property lists of Code or ExtCode, even
  // before any item is stored.
  int32_t ReservedCode(int32_t refNo, const std::string& propName);
  // The highest code of every universe of propName; below 1: no limit.
  void SetPropertyLimit(const std::string& propName, int32_t highCode);
  void Clear();

 private:
  std::vector<std::unique_ptr<TCodeUniverse>> universes_;
  std::map<int32_t, int32_t> reserved_;
};

// The program's controller.
TCodeController& CodeController();

// The first free code of sorted used codes from start, or preferred when it
// is at least start and free.
int32_t FirstFreeCode(const TUsedCodes& sortedUsed, int32_t start, int32_t preferred);

}  // namespace vq
