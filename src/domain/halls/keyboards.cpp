#include "domain/halls/keyboards.h"

#include "domain/model/tradeobjkinds.h"
#include "domain/settings/filters.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"

namespace vq {

tErrorDescr eFunctionKeyNoOperation{.Code = 5056,
                                    .Raise = 1,
                                    .NoLastError = 1,
                                    .Format = "Can not activate function key '%s': both operation fields are empty"};

namespace {

char Printable(char c) { return static_cast<unsigned char>(c) < 32 ? ' ' : c; }

}  // namespace

VQ_BEGIN_CLASS(TKBDType)
VQ_PROP(ModuleName, &Self::FModuleName, &Self::FModuleName);
VQ_PROP(ModuleIdent, &Self::FModuleIdent, &Self::FModuleIdent);
VQ_PROP(KitchenKeyb, &Self::FKitchenKeyb, &Self::FKitchenKeyb);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

// --- keys

TKbdLayoutKey::TKbdLayoutKey() {
  FBColor = vcl::TColor(0xFFFFFF);
  FTextColor = vcl::TColor(0);
}

TKbdLayoutKey::TKbdLayoutKey(int32_t ident) : TCustomVisualNamedClassifierItem(ident) {
  FBColor = vcl::TColor(0xFFFFFF);
  FTextColor = vcl::TColor(0);
}

void TKbdLayoutKey::SetTradeObject(TTradeObj value) {
  if (value != FTradeObject) FObjectSifr = 0;
  FTradeObject = value;
}

void TKbdLayoutKey::SetAltTradeObject(TTradeObj value) {
  if (value != FAltTradeObject) FAltObjectSifr = 0;
  FAltTradeObject = value;
}

void TKbdLayoutKey::SetMainChar(char value) { FMainChar = Printable(value); }
void TKbdLayoutKey::SetAltChar(char value) { FAltChar = Printable(value); }
void TKbdLayoutKey::SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

TReferentItem* TKbdLayoutKey::GetObjectItem() const { return FindTradeObjectItem(FTradeObject, FObjectSifr); }
TReferentItem* TKbdLayoutKey::GetAltObjectItem() const { return FindTradeObjectItem(FAltTradeObject, FAltObjectSifr); }

VQ_BEGIN_CLASS(TKbdLayoutKey)
VQ_PROP(TradeObject, &Self::FTradeObject, &Self::SetTradeObject);
VQ_PROP(ObjectSifr, &Self::FObjectSifr, &Self::FObjectSifr);
VQ_PROP(AltTradeObject, &Self::FAltTradeObject, &Self::SetAltTradeObject);
VQ_PROP(AltObjectSifr, &Self::FAltObjectSifr, &Self::FAltObjectSifr);
VQ_PROP(MainChar, &Self::FMainChar, &Self::SetMainChar);
VQ_PROP(AltChar, &Self::FAltChar, &Self::SetAltChar);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(VisualMode, &Self::FVisualMode, &Self::FVisualMode);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(VisualType_Image, &Self::GetVisualType_Image, &Self::SetVisualType_Image);
VQ_PROP(VisualType_BColor, &Self::FBColor, &Self::FBColor);
VQ_PROP(VisualType_TextColor, &Self::FTextColor, &Self::FTextColor);
VQ_PROP(UseOwnCaption, &Self::GetKeyFlag, &Self::SetKeyFlag).Index(kbdfOwnCaption).Stored(false);
VQ_PROP(UseOwnImage, &Self::GetKeyFlag, &Self::SetKeyFlag).Index(kbdfOwnImage).Stored(false);
VQ_PROP(UseOwnBColor, &Self::GetKeyFlag, &Self::SetKeyFlag).Index(kbdfOwnBColor).Stored(false);
VQ_PROP(UseOwnTextColor, &Self::GetKeyFlag, &Self::SetKeyFlag).Index(kbdfOwnTextColor).Stored(false);
VQ_PROP(UseMainChar, &Self::GetKeyFlag, &Self::SetKeyFlag).Index(kbdfUseMainChar).Stored(false);
VQ_PROP(UseAltChar, &Self::GetKeyFlag, &Self::SetKeyFlag).Index(kbdfUseAltChar).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TKbdKeysCollection::TKbdKeysCollection() : TFieldedSortCollection(TKbdLayoutKey::StaticClass(), 2, 2) {}

std::string TKbdKeysCollection::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "KEYIDENT";
  if (propName == "$PRNTFIELD$") return "KBDLAYOUT";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TKbdKeysCollection)
VQ_END_CLASS

// --- layouts

TKbdLayout::TKbdLayout() : FKeys(std::make_unique<TKbdKeysCollection>()) {}
TKbdLayout::TKbdLayout(int32_t ident) : TNamedClassifierItem(ident), FKeys(std::make_unique<TKbdKeysCollection>()) {}
TKbdLayout::~TKbdLayout() = default;

void TKbdLayout::SetKeys(TKbdKeysCollection* value) {
  if (value != FKeys.get()) FKeys->Assign(value);
}

void TKbdLayout::SetKBDType(TLinkToKbdType value) {
  SetParentPropValue(this, "KBDType", FKBDType.Value(), value.Value());
}

void TKbdLayout::SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

TKBDType* TKbdLayout::GetKbdTypeItem() const {
  TReferentCollection* types = CollectionByRefNo(kKbdTypesRefNo);
  return types ? types->Find<TKBDType>(FKBDType.Value()) : nullptr;
}

int32_t TKbdLayout::GetModuleIdent() const {
  TKBDType* type = GetKbdTypeItem();
  return type ? type->FModuleIdent : -1;
}

std::string TKbdLayout::GetModuleName() const {
  TKBDType* type = GetKbdTypeItem();
  return type ? type->FModuleName.Value() : std::string();
}

void TKbdLayout::Assign(TPersistent* source) {
  inherited::Assign(source);
  if (HasFlag(rfLoading)) return;
  for (int32_t i = 0; i < FKeys->GetCount(); ++i) FKeys->GetKey(i)->FOvalisPreset = pmNone;
}

void TKbdLayout::ValidateDeactivation() {
  inherited::ValidateDeactivation();
  CheckDefaultUsage(this);
}

VQ_BEGIN_CLASS(TKbdLayout)
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Keys, &Self::GetKeys, &Self::SetKeys);
VQ_PROP(KBDType, &Self::FKBDType, &Self::SetKBDType);
VQ_PROP(MainCharColor, &Self::FMainCharColor, &Self::FMainCharColor);
VQ_PROP(AltCharColor, &Self::FAltCharColor, &Self::FAltCharColor);
VQ_PROP(BackCharColor, &Self::FBackCharColor, &Self::FBackCharColor);
VQ_PROP(DfltBackColor, &Self::FDfltBackColor, &Self::FDfltBackColor);
VQ_PROP(DfltFontColor, &Self::FDfltFontColor, &Self::FDfltFontColor);
VQ_PROP(UseMainChars, &Self::GetLayoutFlag, &Self::SetLayoutFlag).Index(kbdlUseMainChars).Stored(false);
VQ_PROP(UseAltChars, &Self::GetLayoutFlag, &Self::SetLayoutFlag).Index(kbdlUseAltChars).Stored(false);
VQ_PROP(UseBackColor, &Self::GetLayoutFlag, &Self::SetLayoutFlag).Index(kbdlUseBackColor).Stored(false);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TKbdLayouts::TKbdLayouts() : TReferentCollection(TKbdLayout::StaticClass(), 16, 16) {}

std::string TKbdLayouts::GetFieldName(std::string_view propName) const {
  if (propName == "Keys") return "KBDLayoutKeys";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TKbdLayouts)
VQ_END_CLASS

// --- function keys

void TVQ7FunctionKeyGroup::SetParent(TLinkToFunctionKeyGroup value) {
  SetParentPropValue(this, "Parent", FParent.Value(), value.Value());
}

VQ_BEGIN_CLASS(TVQ7FunctionKeyGroup)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Parent, &Self::FParent, &Self::SetParent);
VQ_END_CLASS

TVQ7FunctionKey::TVQ7FunctionKey() : FSlctTypes(std::make_unique<TLongSet256>()) {}
TVQ7FunctionKey::TVQ7FunctionKey(int32_t ident)
    : TVisualNamedClassifierItem(ident), FSlctTypes(std::make_unique<TLongSet256>()) {}
TVQ7FunctionKey::~TVQ7FunctionKey() = default;

void TVQ7FunctionKey::SetParent(TLinkToFunctionKeyGroup value) {
  SetParentPropValue(this, "Parent", FParent.Value(), value.Value());
}

void TVQ7FunctionKey::SetSlctTypes(TLongSet256* value) {
  if (value != FSlctTypes.get()) FSlctTypes->Assign(value);
}

void TVQ7FunctionKey::SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

TReferentItem* TVQ7FunctionKey::GetOperation(bool alternative) {
  const int32_t ident = (alternative && FEOperation != 0) || FFOperation == 0 ? FEOperation : FFOperation;
  TReferentCollection* operations = GetCollectionByRefNo(kOperationsRefNo, true, false);
  return operations ? operations->FindItemWait(ident, false) : nullptr;
}

void TVQ7FunctionKey::RefreshDerived() {
  inherited::RefreshDerived();
  TReferentCollection* operations = GetCollectionByRefNo(kOperationsRefNo, true, false);
  auto exists = [&](int32_t ident) { return operations && ident != 0 && operations->FindItem(ident) != nullptr; };
  if (!exists(FEOperation) && !exists(FFOperation)) ProcessErrorDescr(eFunctionKeyNoOperation, {GetCaption(false)});
}

VQ_BEGIN_CLASS(TVQ7FunctionKey)
VQ_PROP(Parent, &Self::FParent, &Self::SetParent);
VQ_PROP(FOperation, &Self::FFOperation, &Self::FFOperation);
VQ_PROP(FParameter, &Self::FFParameter, &Self::FFParameter);
VQ_PROP(EOperation, &Self::FEOperation, &Self::FEOperation);
VQ_PROP(EParameter, &Self::FEParameter, &Self::FEParameter);
VQ_PROP(SlctTypes, &Self::GetSlctTypes, &Self::SetSlctTypes);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(HideIfNoRights, &Self::FHideIfNoRights, &Self::FHideIfNoRights);
VQ_PROP(UseFParameter, &Self::GetFunctionFlag, &Self::SetFunctionFlag).Index(ffUseParameter).Stored(false);
VQ_PROP(UseEParameter, &Self::GetFunctionFlag, &Self::SetFunctionFlag).Index(ffUseEParameter).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TVQ7FunctionKeys::TVQ7FunctionKeys() : TReferentCollection(TVQ7FunctionKey::StaticClass(), 64, 64) {}

VQ_BEGIN_CLASS(TVQ7FunctionKeys)
VQ_END_CLASS

}  // namespace vq
