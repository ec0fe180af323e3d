#include "domain/periphery/receipts.h"

#include "core/text/localize.h"
#include "core/values/vqclass.h"
#include "domain/model/itemsof.h"
#include "domain/olap/reportitems.h"
#include "domain/settings/filters.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"

namespace vq {

tErrorDescr ePrintingDevicesOnly{.Code = 4135,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format = "%s (%d): Printer purposes support only printing device types"};

namespace {

// The fiscal-register bits a layout keeps in the low part of IntFiscRegFlags.
constexpr uint32_t kFiscRegBits = 0x1FF;

}  // namespace

// --- documents

void TVQ7Document::InitNew() {
  inherited::InitNew();
  FStatus = rsActive;
  FIsReport = true;
  FDataSourceName = "TReportDataSource";
}

void TVQ7Document::SetDocument(TLinkToDocument value) {
  SetParentPropValue(this, "Document", FDocument.Value(), value.Value());
  if (HasFlag(rfEditing) && value.Value() == kCRMDocumentIdent) {
    FIsReport = false;
    FDataSourceName = "TCRMDocumentsDataSource";
  }
}

void TVQ7Document::SetIsSystem(bool value) {
  if (value)
    FFlags.Include(dfSystem);
  else
    FFlags.Exclude(dfSystem);
}

uint8_t TVQ7Document::GetPresetLockFlags(TvqPresetMode callerLevel) {
  uint8_t flags = callerLevel < FOvalisPreset ? (0x7D & 0xF3) : 0;
  if (FFlags.Contains(dfDenyDetails)) flags |= 0x08;
  if (FFlags.Contains(dfDenyDocuments)) flags |= 0x04;
  return flags;
}

VQ_BEGIN_CLASS(TVQ7Document)
VQ_PROP(DataSourceName, &Self::FDataSourceName, &Self::FDataSourceName);
VQ_PROP(IsFiscal, &Self::FIsFiscal, &Self::FIsFiscal);
VQ_PROP(IsReport, &Self::FIsReport, &Self::FIsReport);
VQ_PROP(IsSystem, &Self::GetIsSystem, &Self::SetIsSystem);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::FOvalisPreset);
VQ_PROP(Document, &Self::FDocument, &Self::SetDocument);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(MinMakVersion, &Self::FMinMakVersion, &Self::FMinMakVersion);
VQ_PROP(LogPrintFact, &Self::FLogPrintFact, &Self::FLogPrintFact);
VQ_PROP(LogPrintData, &Self::FLogPrintData, &Self::FLogPrintData);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TVQ7Documents::TVQ7Documents() : TReferentCollection(TVQ7Document::StaticClass(), 32, 32) {}

VQ_BEGIN_CLASS(TVQ7Documents)
VQ_END_CLASS

// --- layouts

TVQ7Document* TMaket::GetDocumentItem() const { return RefItemOf<TVQ7Document>(kDocumentsRefNo, FDocument.Value()); }

void TMaket::SetDocument(TLinkToDocument value) {
  SetParentPropValue(this, "Document", FDocument.Value(), value.Value());
  if (!HasFlag(rfNew)) return;
  if (TVQ7Document* document = GetDocumentItem(); document && document->FIsFiscal && !document->FIsReport)
    FIntFiscRegFlags |= 1 << frpUseTaxDishType;
}

void TMaket::SetWidth(int32_t value) { FWidth = value <= 10 ? 40 : value; }

tFiscRegPrintFlags TMaket::GetFiscRegFlags() const {
  return tFiscRegPrintFlags::FromBits(uint32_t(FIntFiscRegFlags) & kFiscRegBits);
}

void TMaket::SetFiscRegFlags(tFiscRegPrintFlags value) {
  FIntFiscRegFlags = int32_t((uint32_t(FIntFiscRegFlags) & ~kFiscRegBits) | (value.Bits() & kFiscRegBits));
}

bool TMaket::GetMaketFlag(int32_t bit) const { return bit >= 0 && bit < 8 && (FFlags.Bits() >> bit) & 1u; }

void TMaket::SetMaketFlag(int32_t bit, bool value) {
  if (bit < 0 || bit > 7) return;
  const uint32_t mask = 1u << bit;
  FFlags = TMaketFlags::FromBits(value ? FFlags.Bits() | mask : FFlags.Bits() & ~mask);
}

void TMaket::SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

std::string TMaket::GetMaketText() { return GetBlobString("Maket"); }

void TMaket::SetMaketText(const std::string& text) { SetBlobString("Maket", text); }

std::string TMaket::GetMaketCaption() const { return Translate("[Maket Design]"); }

VQ_BEGIN_CLASS(TMaket)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Document, &Self::FDocument, &Self::SetDocument);
VQ_PROP(Code, &Self::GetCode, &Self::SetCode);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(Width, &Self::FWidth, &Self::SetWidth);
VQ_PROP(FiscRegFlags, &Self::GetFiscRegFlags, &Self::SetFiscRegFlags);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(IntFiscRegFlags, &Self::FIntFiscRegFlags, &Self::FIntFiscRegFlags);
VQ_PROP(Slip, &Self::GetMaketFlag, &Self::SetMaketFlag).Index(mfSlip).Stored(false);
VQ_PROP(IsGraphMaket, &Self::GetMaketFlag, &Self::SetMaketFlag).Index(mfGraphMaket).Stored(false);
VQ_PROP(BuildOnRepServer, &Self::GetMaketFlag, &Self::SetMaketFlag).Index(mfBuildOnRepServer).Stored(false);
VQ_PROP(Maket, &Self::GetMaketCaption, nullptr).Stored(false);
VQ_PROP(MakVersion, &Self::FMakVersion, &Self::FMakVersion);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TClass TMaketText::GetRealClass() const {
  return GetMaketFlag(mfGraphMaket) ? TMaketGraph::StaticClass() : TMaketText::StaticClass();
}

VQ_BEGIN_CLASS(TMaketText)
VQ_END_CLASS

void TMaketGraph::InitNew() {
  inherited::InitNew();
  SetMaketFlag(mfGraphMaket, true);
}

TClass TMaketGraph::GetRealClass() const {
  return GetMaketFlag(mfGraphMaket) ? TMaketGraph::StaticClass() : TMaketText::StaticClass();
}

VQ_BEGIN_CLASS(TMaketGraph)
VQ_END_CLASS

TMakets::TMakets() : TReferentCollection(TMaketText::StaticClass(), 64, 64) {}

void TMakets::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TMaketText::StaticClass());
  list.push_back(TMaketGraph::StaticClass());
}

VQ_BEGIN_CLASS(TMakets)
VQ_END_CLASS

// --- print schemes

void TMaketScheme::SetParent(TLinkToMaketScheme value) {
  SetParentPropValue(this, "Parent", FParent.Value(), value.Value());
}

void TMaketScheme::ValidateDeactivation() {
  inherited::ValidateDeactivation();
  CheckDefaultUsage(this);
}

namespace {

// Layout pages are bound per document that has details of its own and is
// neither a system document nor a fiscal report.
bool TakesMaketPages(TClass, TReferentItem* candidate) {
  auto* document = ObjectAs<TVQ7Document>(static_cast<TObject*>(candidate));
  return document != nullptr && document->GetIdent() != 0 && !document->FFlags.Contains(dfDenyDetails) &&
         !document->FFlags.Contains(dfSystem) && !(document->FIsFiscal && document->FIsReport);
}

}  // namespace

int TMaketScheme::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  TRefPropType assign;
  assign.RefNo = kDocumentsRefNo;
  assign.TypeInfo = TypeInfoOf<TMaketSelectorAssign>();
  assign.Getter = reinterpret_cast<TPropThunk>(
      static_cast<TStrGetter>([](const TObject*, const TPropInfo*, std::string& out) { out = "N/A"; }));
  assign.Setter =
      reinterpret_cast<TPropThunk>(static_cast<TStrSetter>([](TObject*, const TPropInfo*, const std::string&) {}));
  assign.ItemFilter = &TakesMaketPages;
  types.push_back(assign);
  return static_cast<int>(types.size());
}

TDocumentMaketSchemeLink* TMaketScheme::GetMaketLink(int32_t kind, bool create) {
  auto* links =
      ObjectAs<TDocumentMaketSchemeLinks>(create ? GetCollectionByRefNo(kDocumentMaketSchemeLinksRefNo, true, true)
                                                 : CollectionByRefNo(kDocumentMaketSchemeLinksRefNo));
  return links != nullptr ? links->FindLink(GetIdent(), kind, create) : nullptr;
}

VQ_BEGIN_CLASS(TMaketScheme)
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(Parent, &Self::FParent, &Self::SetParent);
VQ_END_CLASS

TMaketSchemes::TMaketSchemes() : TReferentCollection(TMaketScheme::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TMaketSchemes)
VQ_END_CLASS

void TMaketSchemeDetail::SetParent(TLinkToMaketScheme value) {
  SetParentPropValue(this, "Parent", FParent.Value(), value.Value());
}

void TMaketSchemeDetail::SetMaket(TLinkToMaket value) {
  if (value == FMaket) return;
  FMaket = value;
  if (InLoadedCollection()) FStatus = value.Value() != 0 ? rsActive : rsDraft;
}

void TMaketSchemeDetail::SetCopies(int32_t value) { FCopies = value == 0 ? 1 : value; }

void TMaketSchemeDetail::SetDeviceTypes(TDeviceTypes value) {
  if (!(value - kPrintingDeviceTypes).Empty()) ProcessErrorDescr(ePrintingDevicesOnly, {GetCaption(false), Ident});
  FDeviceTypes = value;
}

bool TMaketSchemeDetail::GetDetailFlag(int32_t bit) const { return bit >= 0 && bit < 8 && (FFlags.Bits() >> bit) & 1u; }

void TMaketSchemeDetail::SetDetailFlag(int32_t bit, bool value) {
  if (bit < 0 || bit > 7) return;
  const uint32_t mask = 1u << bit;
  FFlags = TMaketSchemeDetailFlags::FromBits(value ? FFlags.Bits() | mask : FFlags.Bits() & ~mask);
}

TMaket* TMaketSchemeDetail::GetMaketItem() const {
  TReferentCollection* makets = GetCollectionByRefNo(kMaketsRefNo, true, false);
  return makets ? ObjectAs<TMaket>(makets->FindItemWait(FMaket.Value(), false)) : nullptr;
}

TVQ7Document* TMaketSchemeDetail::GetDocumentItem() const {
  TMaket* maket = GetMaketItem();
  return maket ? maket->GetDocumentItem() : nullptr;
}

std::string TMaketSchemeDetail::GetDocumentCaption() const {
  TVQ7Document* document = GetDocumentItem();
  return document ? document->GetCaption(false) : std::string();
}

std::string TMaketSchemeDetail::GetCaption(bool alternative) {
  std::string caption = inherited::GetCaption(alternative);
  if (!caption.empty()) return caption;
  if (TMaket* maket = GetMaketItem()) return maket->GetCaption(alternative);
  return Translate("Undefined");
}

bool TMaketSchemeDetail::HasUsableMaket() const {
  if (FMaket.Value() == 0) return true;
  TMaket* maket = GetMaketItem();
  return maket != nullptr && maket->GetActiveHierarchy();
}

bool TMaketSchemeDetail::IsUsable() { return inherited::IsUsable() && HasUsableMaket(); }

VQ_BEGIN_CLASS(TMaketSchemeDetail)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Parent, &Self::FParent, &Self::SetParent);
VQ_PROP(Maket, &Self::FMaket, &Self::SetMaket);
VQ_PROP(XMLMaket, &Self::FXMLMaket, &Self::FXMLMaket);
VQ_PROP(NFMaket, &Self::FNFMaket, &Self::FNFMaket);
VQ_PROP(MainPrinterPurpose, &Self::FMainPrinterPurpose, &Self::FMainPrinterPurpose);
VQ_PROP(RsrvPrinterPurpose, &Self::FRsrvPrinterPurpose, &Self::FRsrvPrinterPurpose);
VQ_PROP(NFMainPrinterPurpose, &Self::FNFMainPrinterPurpose, &Self::FNFMainPrinterPurpose);
VQ_PROP(NFRsrvPrinterPurpose, &Self::FNFRsrvPrinterPurpose, &Self::FNFRsrvPrinterPurpose);
VQ_PROP(XMLPrinterPurpose, &Self::FXMLPrinterPurpose, &Self::FXMLPrinterPurpose);
VQ_PROP(Document, &Self::GetDocumentCaption, nullptr).Stored(false);
VQ_PROP(Maket2, &Self::GetMaketN, &Self::SetMaketN).Index(0);
VQ_PROP(Maket3, &Self::GetMaketN, &Self::SetMaketN).Index(1);
VQ_PROP(Maket4, &Self::GetMaketN, &Self::SetMaketN).Index(2);
VQ_PROP(Maket5, &Self::GetMaketN, &Self::SetMaketN).Index(3);
VQ_PROP(Maket6, &Self::GetMaketN, &Self::SetMaketN).Index(4);
VQ_PROP(Maket7, &Self::GetMaketN, &Self::SetMaketN).Index(5);
VQ_PROP(Maket8, &Self::GetMaketN, &Self::SetMaketN).Index(6);
VQ_PROP(Maket9, &Self::GetMaketN, &Self::SetMaketN).Index(7);
VQ_PROP(Maket10, &Self::GetMaketN, &Self::SetMaketN).Index(8);
VQ_PROP(RepParams, &Self::FRepParams, &Self::FRepParams);
VQ_PROP(Copies, &Self::FCopies, &Self::SetCopies);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(FixedHeight, &Self::FFixedHeight, &Self::FFixedHeight);
VQ_PROP(PackBeforePrint, &Self::GetDetailFlag, &Self::SetDetailFlag).Index(mdfPackBeforePrint).Stored(false);
VQ_PROP(AlignToFit, &Self::GetDetailFlag, &Self::SetDetailFlag).Index(mdfAlignToFit).Stored(false);
VQ_PROP(DeviceTypes, &Self::FDeviceTypes, &Self::SetDeviceTypes);
VQ_END_CLASS

TMaketSchemeDetails::TMaketSchemeDetails() : TReferentCollection(TMaketSchemeDetail::StaticClass(), 64, 64) {}

VQ_BEGIN_CLASS(TMaketSchemeDetails)
VQ_END_CLASS

// --- service schemes

void TServiceScheme::SetRestaurant(TLinkToRestaurant value) {
  SetParentPropValue(this, "Restaurant", FRestaurant.Value(), value.Value());
}

bool TServiceScheme::IsEffectivelyActive() {
  if (inherited::IsEffectivelyActive()) return true;
  TCustomNamedClassifierItem* parent = GetMainParent();
  auto* restaurants = ObjectAs<TClassifier>(CollectionByRefNo(kRestaurantsRefNo));
  return parent != nullptr && restaurants != nullptr && parent == restaurants->GetRoot();
}

void TServiceScheme::ValidateDeactivation() {
  inherited::ValidateDeactivation();
  CheckDefaultUsage(this);
}

VQ_BEGIN_CLASS(TServiceScheme)
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(Restaurant, &Self::FRestaurant, &Self::SetRestaurant);
VQ_END_CLASS

TServiceSchemes::TServiceSchemes() : TClassifier(TServiceScheme::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TServiceSchemes)
VQ_END_CLASS

}  // namespace vq
