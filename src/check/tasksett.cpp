#include "check/tasksett.h"

#include "check/dishkinds.h"
#include "core/system/errors.h"
#include "core/values/fixedfmt.h"
#include "domain/halls/halls.h"
#include "domain/menu/menuitems.h"
#include "domain/stations/dosing.h"
#include "kernel/programcontext.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {

constexpr double kMSecsPerDay = 86400000.0;
// The log message a posted task leaves.
constexpr int32_t kTaskPostedLogCode = 76;

Tvq7Table* TableOf(const TTaskSetterItem& item) {
  TReferentCollection* tables = item.GetIdent() != 0 ? CollectionByRefNo(kTablesRefNo) : nullptr;
  return tables ? ObjectAs<Tvq7Table>(tables->FindItem(item.GetIdent())) : nullptr;
}

}  // namespace

std::string TTaskSetterItem::GetCaption(bool alternative) {
  const int32_t refNo = ItemType == tsikTariff ? kTablesRefNo : ItemType == tsikDoser ? kDosingDevicesRefNo : 0;
  TReferentCollection* coll = refNo != 0 && GetIdent() != 0 ? CollectionByRefNo(refNo) : nullptr;
  auto* item = coll ? ObjectAs<TReferentItem>(coll->FindItem(GetIdent())) : nullptr;
  return item ? item->GetCaption(alternative) : std::string();
}

TVQ7MenuItem* TTaskSetterItem::GetTariffMenuItem() const {
  if (ItemType != tsikTariff) return nullptr;
  Tvq7Table* table = TableOf(*this);
  TReferentCollection* menu = table ? CollectionByRefNo(kMenuItemsRefNo) : nullptr;
  return menu && table->FTariff.Value() != 0 ? ObjectAs<TVQ7MenuItem>(menu->FindItem(table->FTariff.Value())) : nullptr;
}

bool TTaskSetterItem::HasFlag(int32_t flag) const {
  return flag >= 0 && flag <= 7 && Flags.Contains(static_cast<TTariffItemFlag>(flag));
}

void TTaskSetterItem::SetFlag(int32_t flag, bool value) {
  if (flag < 0 || flag > 7) return;
  if (value)
    Flags.Include(static_cast<TTariffItemFlag>(flag));
  else
    Flags.Exclude(static_cast<TTariffItemFlag>(flag));
}

int64_t TTaskSetterItem::GetOrderKey() const {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(Visit)) << 32 |
                              static_cast<uint32_t>(OrderIdent));
}

void TTaskSetterItem::InternalPost(uint8_t origin) {
  TReferentItem::InternalPost(origin);
  Tvq7Table* table = ItemType == tsikTariff ? TableOf(*this) : nullptr;
  const std::string tariff = GetItemDisplayNameByRefNo(kMenuItemsRefNo, table ? table->FTariff.Value() : 0);
  ProcessErrorMsg(kTaskPostedLogCode,
                  "TTaskSetterItem.InternalPost(" + tariff + " - " + MoneyToStr(Sum.Value(), false, rr1Cent) + ")");
}

bool TTaskSetterItem::IsRunningOut() const { return IsTurnedOn() && IsExpired(false, ProgramNow()); }

bool TTaskSetterItem::IsExpired(bool flag, TDateTime now) const {
  TVQ7MenuItem* tariff = GetTariffMenuItem();
  if (GetIdent() == 0 || !tariff) return true;
  Tvq7Table* table = TableOf(*this);
  const bool shutsDown = table && table->FDeviceFlags.Contains(rdfShutDownOnLimitExceeded);
  if (shutsDown || Flags.Contains(tifFrozen) || !flag)
    return TimeLimit.Value() != 0 && StartTime.Value() + TimeLimit.Value() <= now.Value();
  if (const int32_t maxTime = tariff->FMaximumTarifTime.Value(); maxTime != 0)
    return StartTime.Value() + maxTime / kMSecsPerDay <= now.Value();
  return FEndLimit.Value() != 0 && now.Value() >= FEndLimit.Value();
}

VQ_BEGIN_CLASS(TTaskSetterItem)
VQ_PROP(Visit, &Self::Visit, &Self::Visit);
VQ_PROP(OrderIdent, &Self::OrderIdent, &Self::OrderIdent);
VQ_PROP(DishUNI, &Self::DishUNI, &Self::DishUNI);
VQ_PROP(Flags, &Self::Flags, &Self::Flags);
VQ_PROP(TarifDetailID, &Self::TarifDetailID, &Self::TarifDetailID);
VQ_PROP(TariffTypeID, &Self::TariffTypeID, &Self::TariffTypeID);
VQ_PROP(Duration, &Self::Duration, &Self::Duration);
VQ_PROP(TimeLimit, &Self::TimeLimit, &Self::TimeLimit);
VQ_PROP(Sum, &Self::Sum, &Self::Sum);
VQ_PROP(OrderSum, &Self::OrderSum, &Self::OrderSum);
VQ_PROP(MoneyLimit, &Self::MoneyLimit, &Self::MoneyLimit);
VQ_PROP(ExtNumber, &Self::ExtNumber, &Self::ExtNumber);
VQ_PROP(StartTime, &Self::StartTime, &Self::StartTime);
VQ_PROP(EndTime, &Self::EndTime, &Self::EndTime);
VQ_PROP(AutoResumeAt, &Self::AutoResumeAt, &Self::AutoResumeAt);
VQ_PROP(MessageID, &Self::MessageID, &Self::MessageID);
VQ_PROP(ItemType, &Self::ItemType, &Self::ItemType);
VQ_PROP(PrevTariffTypeID, &Self::PrevTariffTypeID, &Self::PrevTariffTypeID);
VQ_PROP(PrevTimeLimit, &Self::PrevTimeLimit, &Self::PrevTimeLimit);
VQ_END_CLASS

}  // namespace vq
