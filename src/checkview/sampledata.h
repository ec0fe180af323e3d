// Sample checks for previews. The manager holds no cash-station data, so the
// format designer and the print preview draw on a sample visit built at
// random from the loaded reference collections: an order with sessions,
// dishes and their sub-items, discounts, payments, currency lines and a
// printed check, and per format key the button lines, notices and
// reservation-chart cells of the cash-station panels.
// Every draw comes from the program context's random source and every time
// from its clock, so a seeded source gives one sample. GUI thread only: the
// sample set is process-wide.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/values/vqclass.h"
#include "domain/menu/menuitems.h"
#include "rtl/classes.h"
#include "rtl/hook.h"
#include "rtl/intf.h"

namespace vq {

class TCheckItemList;
class TOrder;
class TReferentItem;
class TVQ7MenuItem;

// The restaurant of the logged-in user, whose currencies a sample order
// takes; -1 (the default) for none, and the order takes a random currency.
// The manager's start-up sets it from the user's employee record.
inline Hook<int32_t()> SampleUserRestaurantHook{[] { return int32_t(-1); }};

// A filter of RandomReferenceItem: whether item may be taken.
using TSampleFilter = std::function<bool(TReferentItem* item)>;

// Fills list (made when null) with sample items for a format of formatKey:
// one item of each line for count 1, a believable check for more. A new key
// discards the sample set first. The items stay the sample set's: the list
// holds them without owning them (it is detached, never cleared, here), and
// the button lines and extra orders of one request live until the next
// request or ResetSampleData. Call DetachSampleItems before freeing the list.
void PreparePreviewItems(TCheckItemList*& list, int32_t formatKey, int32_t count);
// Hands the items of list back unfreed.
void DetachSampleItems(TCheckItemList& list);
// A new sample order of sessionCount sessions (the receipt datasets' sample);
// it is also what the check model's order lookup answers.
TOrder* PrepareSampleOrder(int32_t sessionCount);
// The print previews' sample check: the sample order, built with
// sessionCount sessions when there is none. The sample set keeps it.
std::shared_ptr<TOrder> SampleCheckForPrint(int32_t sessionCount);
// The current sample order; null before one is built.
TOrder* SampleOrder();
// The current order scripts see in the manager: the sample order, built with
// one session when there is none.
TObject* SampleOrderForScripts();
// Frees the sample set and forgets the sample order. Never raises.
void ResetSampleData();

// A random usable item of collection refNo (waiting for its load) that
// filter accepts: after 101 rejected draws the next one is taken untested.
// 0 for an empty or missing collection. Remembers the pick's name and code.
int32_t RandomReferenceItem(int32_t refNo, const TSampleFilter& filter = {});
// The name and code of the last pick (empty and 0 when it found nothing).
const std::string& LastPickName();
int32_t LastPickCode();
// A random menu item of kind that is à la carte exactly when aLaCarte asks
// for it. After 301 draws without a match the next drawn item with an ident
// ends the search and aLaCarte becomes false; for sotTarifItem that gives the
// first tariff item in collection order instead. Null, and aLaCarte false,
// with fewer than two menu items.
TVQ7MenuItem* RandomMenuItem(bool& aLaCarte, TSaleObjectType kind);
// Whole amounts 0 to 1871 plus 0.01 to 1.07, rounded to step (minor units)
// unless step is 0. A step beyond 32 bits raises ERangeError.
TMoney RandomMoney(int64_t step);
// Whole units 0 to 179.
TQuantity RandomQuantity();
// amount x (code mod 20) percent.
TMoney SamplePercentage(TMoney amount, int32_t code);

// The sample notices (one with five buttons, then count with 0 to 4) and
// chart lines (count lines; for count 1 also one cell of every line kind).
void FillTestNoticePanelItems(TCheckItemList& list, int32_t count);
void FillTestReserveChartItems(TCheckItemList& list, int32_t count);

// A provider of sample items for a panel's preview.
class ISampleItems : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{DF676812-7E3E-4B51-BD46-30320EC490E0}");
  // Adds count sample items to list; they stay the sample set's.
  virtual void FillItems(TCheckItemList& list, int32_t count) = 0;
};

class TTestNoticePanelItems : public TInterfacedObject, public ISampleItems {
  VQ_OBJECT(TTestNoticePanelItems, TInterfacedObject)

 public:
  void FillItems(TCheckItemList& list, int32_t count) override { FillTestNoticePanelItems(list, count); }
};

class TTestReserveChartItems : public TInterfacedObject, public ISampleItems {
  VQ_OBJECT(TTestReserveChartItems, TInterfacedObject)

 public:
  void FillItems(TCheckItemList& list, int32_t count) override { FillTestReserveChartItems(list, count); }
};

}  // namespace vq
