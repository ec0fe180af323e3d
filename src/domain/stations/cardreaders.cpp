#include "domain/stations/cardreaders.h"

#include <cstring>

#include "core/text/localize.h"
#include "domain/model/editstate.h"
#include "domain/model/helpers_p.h"
#include "domain/model/itemedit.h"
#include "domain/model/presetrule.h"
#include "domain/money/discounts.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"

namespace vq {

tErrorDescr eChangeMcrFirst{.Code = 5530,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format = "Change MCR Algorithm of '%s' prior to type modification of Algorithm '%s'."};
tErrorDescr eFiscalDepositNeedsMarkup{.Code = 5531,
                                      .Raise = 1,
                                      .NoLastError = 1,
                                      .Format = "If Card Deposit Reason is Fiskal, then Makrup must be specified."};
tErrorDescr ePrepayNeedsCurrency{.Code = 5532,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format = "If Reason for prepay, then currency for use of advance must be specified"};
tErrorDescr eFiscalReasonUnfiscal{.Code = 5533,
                                  .Raise = 1,
                                  .NoLastError = 1,
                                  .Format = "Fiscal Card Deposit Reason (%d: %s) can not use unfiscal Markup (%d: %s)"};

tErrorDescr eCourseFlagInUse{.Code = 5534,
                             .Raise = 1,
                             .NoLastError = 1,
                             .Format = "Can not set flag '%s' while following menu items references course '%s': %s"};

int32_t McrObjectRefNo(TMcrObjectType type) {
  switch (type) {
    case mtCurrency:
      return 52;
    case mtEmployee:
      return 63;
    case mtDiscount:
      return 65;
    case mtEntrance:
      return 150;
    case mtFunctionKey:
      return 25;
    case mtInterface:
      return 70;
    case mtMenuItem:
    case mtMenuItemBarCode:
    case mtMenuItemCode:
      return 10;
    case mtDishControl:
      return 74;
    case mtCOT:
      return 32;
    case mtModifier:
      return 14;
    default:
      return 0;
  }
}

// --- card-reader algorithms

TMcrAlgorithm::TMcrAlgorithm() : TMcrAlgorithm(0) {}

TMcrAlgorithm::TMcrAlgorithm(int32_t ident)
    : TCustomNamedClassifierItem(ident),
      FMcrScrpt(std::make_unique<TStringList>()),
      FMcrDevTypes(std::make_unique<TLongSet256>()) {}

TMcrAlgorithm::~TMcrAlgorithm() = default;

void TMcrAlgorithm::SetMcrScrpt(TStringList* value) { FMcrScrpt->Assign(value); }

void TMcrAlgorithm::SetObjType(TMcrObjectType value) {
  if (value == FObjType) return;
  if (IsEditedInteractively(this)) {
    if (TReferentItem* object = FObjID ? ItemIn(McrObjectRefNo(FObjType), FObjID) : nullptr)
      ProcessErrorDescr(eChangeMcrFirst, {object->GetCaption(false), GetCaption(false)});
    FObjID = 0;
    if (value == mtScriptHeader) FMcrScrpt->Clear();
  }
  FObjType = value;
}

void TMcrAlgorithm::SetAlgType(TMcrType value) {
  if (value == FAlgType) return;
  if (value != mcrScript70 && FObjType == mtScriptHeader) FObjType = mtCurrency;
  FAlgType = value;
}

void TMcrAlgorithm::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key.resize(9);
  key[0] = static_cast<char>(FObjType);
  std::memcpy(key.data() + 1, &FObjID, 4);
  std::memcpy(key.data() + 5, &Ident, 4);
}

VQ_BEGIN_CLASS(TMcrAlgorithm)
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(DefName, &Self::FName, &Self::SetName);
VQ_PROP(AltDefName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(ObjType, &Self::FObjType, &Self::SetObjType);
VQ_PROP(ObjID, &Self::FObjID, &Self::FObjID);
VQ_PROP(AlgType, &Self::FAlgType, &Self::SetAlgType);
VQ_PROP(ParseInterface, &Self::FParseInterface, &Self::FParseInterface);
VQ_PROP(McrScrpt, &Self::GetMcrScrpt, &Self::SetMcrScrpt);
VQ_PROP(McrDevTypes, &Self::GetMcrDevTypes, &Self::SetMcrDevTypes);
VQ_PROP(Prefix, &Self::FPrefix, &Self::FPrefix);
VQ_PROP(DLLName, &Self::FDLLName, &Self::FDLLName);
VQ_PROP(MCRMask, &Self::FMCRMask, &Self::FMCRMask);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::FOvalisPreset);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(LinkedScript, &Self::FLinkedScript, &Self::FLinkedScript);
VQ_PROP(LookUpTableMode, &Self::FLookUpTableMode, &Self::FLookUpTableMode);
VQ_PROP(MCRDeviceIdent, &Self::FMCRDeviceIdent, &Self::FMCRDeviceIdent);
VQ_PROP(onlyLonely, &Self::FonlyLonely, &Self::FonlyLonely);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TMcrAlgorithm* FindMcrAlgorithm(TMcrObjectType type, int32_t object, bool activeOnly) {
  TReferentCollection* c = CollectionByRefNo(kMcrAlgorithmsRefNo);
  for (int32_t i = 0; c && i < c->GetCount(); ++i) {
    auto* a = ObjectAs<TMcrAlgorithm>(static_cast<TObject*>(c->GetItem(i)));
    if (!a || a->FObjType != type || a->FObjID != object) continue;
    if (activeOnly && !a->IsUsable()) continue;
    return a;
  }
  return nullptr;
}

void BindMcrAlgorithm(TMcrObjectType type, int32_t object, int32_t newAlgorithm) {
  // Each algorithm changes through its own edit, so the binding is stored.
  if (TMcrAlgorithm* old = FindMcrAlgorithm(type, object, false)) EditAndPost(old, [old] { old->FObjID = 0; });
  TReferentCollection* c = CollectionByRefNo(kMcrAlgorithmsRefNo);
  if (auto* chosen = c ? c->Find<TMcrAlgorithm>(newAlgorithm) : nullptr)
    EditAndPost(chosen, [chosen, object] { chosen->FObjID = object; });
}

VQ_BEGIN_CLASS(TInpDevType)
VQ_PROP(DeviceSignal, &Self::FDeviceSignal, &Self::FDeviceSignal);
VQ_PROP(ModuleClass, &Self::FModuleClass, &Self::FModuleClass);
VQ_PROP(DeviceSignalConst, &Self::FDeviceSignalConst, &Self::FDeviceSignalConst);
VQ_END_CLASS

// --- courses

void TKurs::SetKursFlag(int32_t bit, bool on) {
  if (on && (bit == kfManually || bit == kfDraft) && !GetKursFlag(bit) && IsLiveItem(this)) {
    std::string users;
    TReferentCollection* menu = CollectionByRefNo(kMenuItemsRefNo);
    for (int32_t i = 0; menu && i < menu->GetCount(); ++i) {
      auto* item = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->GetItem(i)));
      if (!item || item->FKurs != Ident || !item->IsUsable()) continue;
      users += (users.empty() ? "" : ", ") + Translate(item->GetClassCaption()) + " '" + item->GetItemName() + "'";
    }
    if (!users.empty())
      ProcessErrorDescr(eCourseFlagInUse,
                        {Translate(bit == kfManually ? "Manually" : "Draft"), GetCaption(false), users});
  }
  if (bit == kfManually && !on) {
    FFlags.Exclude(kfDelayCooking);
    FTimeShift = tIntTime(0);
  }
  FFlags = TKursFlags::FromBits(WithBit(FFlags.Bits(), bit, on));
}

VQ_BEGIN_CLASS(TKurs)
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(SortNum, &Self::FSortNum, &Self::FSortNum);
VQ_PROP(MinutesToNext, &Self::FMinutesToNext, &Self::FMinutesToNext);
VQ_PROP(Format, &Self::FFormat, &Self::FFormat);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Manually, &Self::GetKursFlag, &Self::SetKursFlag).Index(kfManually).Stored(false);
VQ_PROP(AllowTimes, &Self::GetKursFlag, &Self::SetKursFlag).Index(kfAllowTimes).Stored(false);
VQ_PROP(Draft, &Self::GetKursFlag, &Self::SetKursFlag).Index(kfDraft).Stored(false);
VQ_PROP(InputName, &Self::GetKursFlag, &Self::SetKursFlag).Index(kfInputName).Stored(false);
VQ_PROP(DelayCooking, &Self::GetKursFlag, &Self::SetKursFlag).Index(kfDelayCooking).Stored(false);
VQ_PROP(TimeShift, &Self::FTimeShift, &Self::FTimeShift);
VQ_END_CLASS

// --- void reasons

TOrderVoid::TOrderVoid() : TOrderVoid(0) {}

TOrderVoid::TOrderVoid(int32_t ident) : TVisualNamedClassifierItem(ident) { FFlags.Include(ovfNeedServPrint); }

void TOrderVoid::SetVoidFlag(int32_t bit, bool on) {
  FFlags = TOrderVoidFlags::FromBits(WithBit(FFlags.Bits(), bit, on));
}

VQ_BEGIN_CLASS(TOrderVoid)
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(WriteOffOnStore, &Self::GetVoidFlag, &Self::SetVoidFlag).Index(ovfWriteOffOnStore).Stored(false);
VQ_PROP(ImplOnCheckVoid, &Self::GetVoidFlag, &Self::SetVoidFlag).Index(ovfImplOnCheckVoid).Stored(false);
VQ_PROP(ImplOnCheckUndo, &Self::GetVoidFlag, &Self::SetVoidFlag).Index(ovfImplOnCheckUndo).Stored(false);
VQ_PROP(InputName, &Self::GetVoidFlag, &Self::SetVoidFlag).Index(ovfInputName).Stored(false);
VQ_PROP(ImplOnDishVoid, &Self::GetVoidFlag, &Self::SetVoidFlag).Index(ovfImplOnDishVoid).Stored(false);
VQ_PROP(ImplOnComboComp, &Self::GetVoidFlag, &Self::SetVoidFlag).Index(ovfImplOnComboComp).Stored(false);
VQ_PROP(NeedServPrint, &Self::GetVoidFlag, &Self::SetVoidFlag).Index(ovfNeedServPrint).Stored(false);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(MInterface, &Self::FMInterface, &Self::FMInterface);
VQ_PROP(Format, &Self::FFormat, &Self::FFormat);
VQ_PROP(ImplOnUnprintedDish, &Self::FImplOnUnprintedDish, &Self::FImplOnUnprintedDish);
VQ_PROP(ImplOnPrintedDish, &Self::FImplOnPrintedDish, &Self::FImplOnPrintedDish);
VQ_PROP(ImplOnDishReturn, &Self::FImplOnDishReturn, &Self::FImplOnDishReturn);
VQ_PROP(ImplOnAddDishInStopList, &Self::FImplOnAddDishInStopList, &Self::FImplOnAddDishInStopList);
VQ_END_CLASS

// --- deposit and collection reasons

TDepositCollectReason::TDepositCollectReason() : TDepositCollectReason(0) {}

TDepositCollectReason::TDepositCollectReason(int32_t ident) : TVisualNamedClassifierItem(ident) {
  FFlags.Include(dcrTransmitSpent);
}

void TDepositCollectReason::SetReasonFlag(int32_t bit, bool on) {
  if (bit == dcrPrepay && !on) FUseOfAdvanceCurrency = TLinkToCurrency(0);
  FFlags = TDepositCollectReasonFlags::FromBits(WithBit(FFlags.Bits(), bit, on));
}

void TDepositCollectReason::SetUndistrMarkup(TLinkToUndistributedMarkup value) {
  if (value != FUndistrMarkup && IsEditedInteractively(this)) FTransactionCode = 0;
  FUndistrMarkup = value;
}

bool TDepositCollectReason::IsFiscal() const {
  return FCashIn == nyfFiscal || FCashOut == nyfFiscal || FCardDeposit == nyfFiscal || FCardWithdrawal == nyfFiscal;
}

void TDepositCollectReason::SetStatus(TRecordStatus value) {
  if (value == rsActive && FStatus != rsActive && IsLiveItem(this)) {
    if ((FCardDeposit == nyfFiscal || FCashIn == nyfFiscal) && FUndistrMarkup.Value() == 0)
      ProcessErrorDescrNoArgs(eFiscalDepositNeedsMarkup);
    if (GetReasonFlag(dcrPrepay) && FUseOfAdvanceCurrency.Value() == 0) ProcessErrorDescrNoArgs(ePrepayNeedsCurrency);
  }
  inherited::SetStatus(value);
}

void TDepositCollectReason::Validate() {
  inherited::Validate();
  if (!IsEditedInteractively(this) || !IsUsable() || !IsFiscal()) return;
  for (int32_t markup : {FUndistrMarkup.Value(), FLateDeleteMarkup.Value()}) {
    auto* d = ObjectAs<TDiscount>(static_cast<TObject*>(ItemIn(kDiscountsRefNo, markup)));
    if (d && d->GetDiscFlag(dfUnfiscalOperation))
      ProcessErrorDescr(eFiscalReasonUnfiscal, {FCode, GetCaption(false), d->FCode, d->GetCaption(false)});
  }
}

VQ_BEGIN_CLASS(TDepositCollectReason)
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(InputName, &Self::GetReasonFlag, &Self::SetReasonFlag).Index(dcrInputName).Stored(false);
VQ_PROP(Prepay, &Self::GetReasonFlag, &Self::SetReasonFlag).Index(dcrPrepay).Stored(false);
VQ_PROP(TransmitSpent, &Self::GetReasonFlag, &Self::SetReasonFlag).Index(dcrTransmitSpent).Stored(false);
VQ_PROP(RequiresEmployee, &Self::GetReasonFlag, &Self::SetReasonFlag).Index(dcrRequiresEmployee).Stored(false);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(CashIn, &Self::FCashIn, &Self::FCashIn);
VQ_PROP(CashOut, &Self::FCashOut, &Self::FCashOut);
VQ_PROP(CardDeposit, &Self::FCardDeposit, &Self::FCardDeposit);
VQ_PROP(CardWithdrawal, &Self::FCardWithdrawal, &Self::FCardWithdrawal);
VQ_PROP(Format, &Self::FFormat, &Self::FFormat);
VQ_PROP(TransactionCode, &Self::FTransactionCode, &Self::FTransactionCode);
VQ_PROP(UndistrMarkup, &Self::FUndistrMarkup, &Self::SetUndistrMarkup);
VQ_PROP(LateDeleteMarkup, &Self::FLateDeleteMarkup, &Self::FLateDeleteMarkup);
VQ_PROP(COT, &Self::FCOT, &Self::FCOT);
VQ_PROP(AccountingPlace, &Self::FAccountingPlace, &Self::FAccountingPlace);
VQ_PROP(UseOfAdvanceCurrency, &Self::FUseOfAdvanceCurrency, &Self::FUseOfAdvanceCurrency);
VQ_END_CLASS

VQ_BEGIN_CLASS(TWarnGroup)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(WarnSIFR, &Self::GetWarnSIFR, nullptr);
VQ_PROP(WarnDesc, &Self::FWarnDesc, &Self::FWarnDesc);
VQ_END_CLASS

TKurses::TKurses() : TPriorityCollection(TKurs::StaticClass(), 8, 8) {}

VQ_BEGIN_CLASS(TKurses)
VQ_END_CLASS

TMcrAlgorithms::TMcrAlgorithms() : TReferentCollection(TMcrAlgorithm::StaticClass(), 16, 16) {
  Indexes().SetSecondaryOrderNames({"ObjType, ObjID, Ident"});
}

VQ_BEGIN_CLASS(TMcrAlgorithms)
VQ_END_CLASS

TReferentCollection* NewCardReaderCollection(int32_t refNo) {
  switch (refNo) {
    case kKursesRefNo:
      return new TKurses();
    case kOrderVoidsRefNo:
      return new TReferentCollection(TOrderVoid::StaticClass(), 8, 8);
    case kMcrAlgorithmsRefNo:
      return new TMcrAlgorithms();
    case kInpDevTypesRefNo:
      return new TReferentCollection(TInpDevType::StaticClass(), 8, 8);
    case kWarnGroupsRefNo:
      return new TClassifier(TWarnGroup::StaticClass(), 8, 8);
    case kDepositReasonsRefNo:
      return new TReferentCollection(TDepositCollectReason::StaticClass(), 8, 8);
    default:
      return nullptr;
  }
}

}  // namespace vq
