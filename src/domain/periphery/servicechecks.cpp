#include "domain/periphery/servicechecks.h"

#include "domain/model/editstate.h"
#include "domain/periphery/receipts.h"
#include "domain/staff/access.h"
#include "domain/stations/devices.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"

namespace vq {

tErrorDescr eServiceCheckNeedsLayout{.Code = 5560,
                                     .Raise = 1,
                                     .NoLastError = 1,
                                     .Format = "You have to assign existent Layout to save Service Check '%s'."};

TServiceCheck::TServiceCheck() : TServiceCheck(0) {}

TServiceCheck::TServiceCheck(int32_t ident)
    : TCustomNamedClassifierItem(ident), FPrintGroups(std::make_unique<TLongSet256>()) {}

TServiceCheck::~TServiceCheck() = default;

void TServiceCheck::SetPrinter(TLinkToPrinterDevice4ServChck value) {
  if (value.Value() != 0) FXMLPrinter = TLinkToPrinterDevice4ServChck(0);
  FPrinter = value;
}

void TServiceCheck::SetXMLPrinter(TLinkToPrinterDevice4ServChck value) {
  if (value.Value() != 0) {
    FPrinter = TLinkToPrinterDevice4ServChck(0);
    FReservPrinter = TLinkToPrinterDevice4ServChck(0);
  }
  FXMLPrinter = value;
}

void TServiceCheck::SetGroupSifr(int32_t value) {
  if (value != FGroupSifr && IsEditedInteractively(this)) FPrintGroups->Clear();
  FGroupSifr = value;
}

void TServiceCheck::SetParent(TLinkToServiceScheme value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

void TServiceCheck::SetCheckFlag(int32_t bit, bool on) {
  const uint32_t mask = 1u << bit;
  FFlags = TServiceCheckFlags::FromBits(on ? FFlags.Bits() | mask : FFlags.Bits() & ~mask);
}

bool TServiceCheck::IsUsable() {
  bool printer = false;
  for (int32_t device : {FPrinter.Value(), FXMLPrinter.Value(), FReservPrinter.Value()})
    if (device != 0 && IsItemUsable(FindItemByRefNo(kDevicesRefNo, device, false))) printer = true;
  return printer && inherited::IsUsable();
}

void TServiceCheck::RefreshDerived() {
  if (IsLiveItem(this) && FindItemByRefNo(kMaketsRefNo, FMaket, false) == nullptr)
    ProcessErrorDescr(eServiceCheckNeedsLayout, {FName.Value()});
  inherited::RefreshDerived();
}

VQ_BEGIN_CLASS(TServiceCheck)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(OrderNum, &Self::FOrderNum, &Self::FOrderNum);
VQ_PROP(GroupSifr, &Self::FGroupSifr, &Self::SetGroupSifr);
VQ_PROP(PrintGroups, &Self::GetPrintGroups, &Self::SetPrintGroups);
VQ_PROP(Printer, &Self::FPrinter, &Self::SetPrinter);
VQ_PROP(ReservPrinter, &Self::FReservPrinter, &Self::FReservPrinter);
VQ_PROP(XMLPrinter, &Self::FXMLPrinter, &Self::SetXMLPrinter);
VQ_PROP(Maket, &Self::FMaket, &Self::FMaket);
VQ_PROP(RemindMaket, &Self::FRemindMaket, &Self::FRemindMaket);
VQ_PROP(VoidMaket, &Self::FVoidMaket, &Self::FVoidMaket);
VQ_PROP(WeightMaket, &Self::FWeightMaket, &Self::FWeightMaket);
VQ_PROP(TransferMaket, &Self::FTransferMaket, &Self::FTransferMaket);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(PackBeforePrint, &Self::GetCheckFlag, &Self::SetCheckFlag).Index(scPackBeforePrint).Stored(false);
VQ_PROP(SortByCodes, &Self::GetCheckFlag, &Self::SetCheckFlag).Index(scSortByCodes).Stored(false);
VQ_PROP(SortByGroup, &Self::GetCheckFlag, &Self::SetCheckFlag).Index(scSortByGroup).Stored(false);
VQ_PROP(Common4Classif, &Self::GetCheckFlag, &Self::SetCheckFlag).Index(scCommon4Classif).Stored(false);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(BothPrintType, &Self::FBothPrintType, &Self::FBothPrintType);
VQ_END_CLASS

TServiceChecks::TServiceChecks() : TPriorityCollection(TServiceCheck::StaticClass(), 16, 16) {
  ParentFieldName = "Parent";
}

VQ_BEGIN_CLASS(TServiceChecks)
VQ_END_CLASS

}  // namespace vq
