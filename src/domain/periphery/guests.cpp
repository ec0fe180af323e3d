#include "domain/periphery/guests.h"

#include "domain/model/domainerrors.h"
#include "domain/model/editstate.h"
#include "domain/staff/employees.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

std::string CutLabelFields(const std::string& line) {
  int commas = 0;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == ',' && ++commas == 10) return line.substr(0, i);
  return line;
}

TGuestsType::TGuestsType() : TGuestsType(0) {}

TGuestsType::TGuestsType(int32_t ident) : TVisualNamedClassifierItem(ident), FLabels(std::make_unique<TStringList>()) {}

TGuestsType::~TGuestsType() = default;

void TGuestsType::SetMinGuests(int16_t value) {
  if (!HasFlag(rfLoading) && FMaxGuests != 0 && value > FMaxGuests)
    ProcessErrorDescr(eMaxBelowMin, {GetCaption(false), Ident});
  FMinGuests = value;
}

void TGuestsType::SetMaxGuests(int16_t value) {
  if (!HasFlag(rfLoading) && value != 0 && value < FMinGuests)
    ProcessErrorDescr(eMaxBelowMin, {GetCaption(false), Ident});
  FMaxGuests = value;
}

void TGuestsType::SetLabels(TStringList* value) {
  FLabels->Assign(value);
  for (int i = FLabels->Count() - 1; i >= 0; --i) {
    const std::string line = FLabels->Get(i);
    if (Trim(line).empty())
      FLabels->Delete(i);
    else
      FLabels->Put(i, CutLabelFields(line));
  }
}

VQ_BEGIN_CLASS(TGuestsType)
VQ_PROP(MinGuests, &Self::FMinGuests, &Self::SetMinGuests);
VQ_PROP(MaxGuests, &Self::FMaxGuests, &Self::SetMaxGuests);
VQ_PROP(ConfirmGuest, &Self::FConfirmGuest, &Self::FConfirmGuest);
VQ_PROP(Labels, &Self::GetLabels, &Self::SetLabels);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(UserAttribute1, &Self::FUserAttribute1, &Self::FUserAttribute1);
VQ_PROP(UserAttribute2, &Self::FUserAttribute2, &Self::FUserAttribute2);
VQ_PROP(UserAttribute3, &Self::FUserAttribute3, &Self::FUserAttribute3);
VQ_END_CLASS

VQ_BEGIN_CLASS(TConsumType)
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_END_CLASS

TConsumator::TConsumator() : TConsumator(0) {}

TConsumator::TConsumator(int32_t ident) : TVisualNamedClassifierItem(ident) {}

TCustomNamedClassifierItem* TConsumator::GetMainParent() {
  TReferentCollection* c = CollectionByRefNo(kConsumTypesRefNo);
  return c ? c->Find<TCustomNamedClassifierItem>(FParent.Value()) : nullptr;
}

void TConsumator::SetEmployee(int32_t value) {
  if (value == FEmployee) return;
  FEmployee = value;
  if (!IsLiveItem(this)) return;
  TReferentCollection* employees = CollectionByRefNo(kEmployeesRefNo);
  auto* e = employees ? employees->Find<TEmployee>(value) : nullptr;
  if (!e) return;
  SetName(e->FName);
  SetAltName(e->FAltName);
}

bool TConsumator::IsUsable() {
  if (!inherited::IsUsable()) return false;
  if (FEmployee == 0) return true;
  TReferentCollection* employees = CollectionByRefNo(kEmployeesRefNo);
  auto* e = employees ? employees->FindWait<TEmployee>(FEmployee, false) : nullptr;
  return e && e->GetActiveHierarchy();
}

VQ_BEGIN_CLASS(TConsumator)
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Employee, &Self::FEmployee, &Self::SetEmployee);
VQ_PROP(CPercent, &Self::FCPercent, &Self::FCPercent);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_END_CLASS

TGuestsTypes::TGuestsTypes() : TReferentCollection(TGuestsType::StaticClass(), 8, 8) {}

VQ_BEGIN_CLASS(TGuestsTypes)
VQ_END_CLASS

TReferentCollection* NewGuestCollection(int32_t refNo) {
  switch (refNo) {
    case kGuestTypesRefNo:
      return new TGuestsTypes();
    case kConsumTypesRefNo:
      return new TClassifier(TConsumType::StaticClass(), 8, 8);
    case kConsumatorsRefNo:
      return new TReferentCollection(TConsumator::StaticClass(), 16, 16);
    default:
      return nullptr;
  }
}

}  // namespace vq
