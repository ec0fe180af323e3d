#include "shell/hooks/orderscript.h"

#include <memory>

#include "check/cashmid.h"
#include "check/orders.h"
#include "script/scripttypes.h"

namespace vq {

namespace {
// A script's copy of the check model's current order; the copy of no order without one.
std::shared_ptr<script::TVisitOrderProps> CurrentOrderScriptCopy() {
  auto copy = std::make_shared<script::TVisitOrderProps>();
  const TOrder* order = TOrder::FindOrder(0, 0);
  if (order == nullptr) return copy;
  IPtr<IVisitOrderProps> props(new TVisitOrderProps(order));
  if (const TVisitProps* visit = props->GetVisitOrderProps()->GetVisitObject()) {
    copy->GuestTypeID = visit->GuestTypeID;
    copy->StartGuestCnt = visit->StartGuestCnt;
    copy->PersistentComment = visit->PersistentComment;
    copy->NonPersistentComment = visit->NonPersistentComment;
    copy->Holder = visit->Holder;
    copy->StartTime = visit->StartTime;
    copy->ReservEndTime = visit->ReservEndTime;
  }
  if (const TOrderProps* o = props->GetVisitOrderProps()->GetOrderObject()) {
    copy->CreatorID = o->CreatorID;
    copy->MainWaiterID = o->MainWaiterID;
    copy->TableID = o->TableID;
    copy->UOTID = o->UOTID;
    copy->COTID = o->COTID;
    copy->PromoCode = o->PromoCode;
    copy->CustomProps = script::TCustomPropsCopy(o->GetCustomProps());
  }
  return copy;
}
}  // namespace

void InstallCurrentOrderForScripts() { script::CurrentVisitOrderPropsHook.Set(&CurrentOrderScriptCopy); }

}  // namespace vq
