#include "domain/halls/halls.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/data/lzw.h"
#include "core/text/localize.h"
#include "domain/model/domainerrors.h"
#include "domain/model/itemsof.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "kernel/programcontext.h"
#include "localdb/refsql/propconv.h"
#include "refs/items/childreferent.h"
#include "refs/items/refindex.h"
#include "refs/items/refregistry.h"
#include "refs/storage/itemsaveload.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"

namespace vq {

tErrorDescr eNoTablePlaces{
    .Code = 470, .Raise = 1, .NoLastError = 1, .Format = "Can not activate table without maximal places filled"};
tErrorDescr eHallPlanBlobUnpack{.Code = 481, .NoLastError = 1, .Format = "Exception unpacking hall plan blob"};
tErrorDescr eHallPlanPictureTooLarge{
    .Code = 481, .NoLastError = 1, .Format = "Hall plan picture %s unpacks to more than %d bytes"};
tErrorDescr eHallPlanPictureNotCached{.Code = 481, .NoLastError = 1, .Format = "Hall plan picture not cached: %s"};
tErrorDescr eTableNameTaken{
    .Code = 530, .Raise = 1, .NoLastError = 1, .Format = "Table with name '%s' already exists. Enter another name."};
tErrorDescr eRatedDevicesClash{
    .Code = 4121,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Rated Devices '%s' and '%s' have same 'Rater Device' and 'Lane' property values"};
tErrorDescr eRatedDeviceNoTariff{
    .Code = 5092, .Raise = 1, .NoLastError = 1, .Format = "Can not activate rated device '%s': tariff not specified"};

namespace {

constexpr int32_t Rgb(uint32_t rgb) { return int32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)); }

constexpr uint32_t kHtmlColors[] = {
    0xF0F8FF, 0xFAEBD7, 0x00FFFF, 0x7FFFD4, 0xF0FFFF,
    0xF5F5DC, 0xFFE4C4, 0x000000, 0xFFEBCD, 0x0000FF,  // Aqua..Blue
    0x8A2BE2, 0xA52A2A, 0xDEB887, 0x5F9EA0, 0x7FFF00,
    0xD2691E, 0xFF7F50, 0x6495ED, 0xFFF8DC, 0xDC143C,  // ..Crimson
    0x00FFFF, 0x00008B, 0x008B8B, 0xB8860B, 0xA9A9A9,
    0x006400, 0xBDB76B, 0x8B008B, 0x556B2F, 0xFF8C00,  // ..DarkOrange
    0x9932CC, 0x8B0000, 0xE9967A, 0x8FBC8F, 0x483D8B,
    0x2F4F4F, 0x00CED1, 0x9400D3, 0xFF1493, 0x00BFFF,  // ..DeepSkyBlue
    0x696969, 0x1E90FF, 0xB22222, 0xFFFAF0, 0x228B22,
    0xFF00FF, 0xDCDCDC, 0xF8F8FF, 0xFFD700, 0xDAA520,  // ..GoldenRod
    0x808080, 0x008000, 0xADFF2F, 0xF0FFF0, 0xFF69B4,
    0xCD5C5C, 0x4B0082, 0xFFFFF0, 0xF0E68C, 0xE6E6FA,  // ..Lavender
    0xFFF0F5, 0x7CFC00, 0xFFFACD, 0xADD8E6, 0xF08080,
    0xE0FFFF, 0xFAFAD2, 0xD3D3D3, 0x90EE90, 0xFFB6C1,  // ..LightPink
    0xFFA07A, 0x20B2AA, 0x87CEFA, 0x778899, 0xB0C4DE,
    0xFFFFE0, 0x00FF00, 0x32CD32, 0xFAF0E6, 0xFF00FF,  // ..Magenta
    0x800000, 0x66CDAA, 0x0000CD, 0xBA55D3, 0x9370DB,
    0x3CB371, 0x7B68EE, 0x00FA9A, 0x48D1CC, 0xC71585,  // ..MediumVioletRed
    0x191970, 0xF5FFFA, 0xFFE4E1, 0xFFE4B5, 0xFFDEAD,
    0x000080, 0xFDF5E6, 0x808000, 0x6B8E23, 0xFFA500,  // ..Orange
    0xFF4500, 0xDA70D6, 0xEEE8AA, 0x98FB98, 0xAFEEEE,
    0xDB7093, 0xFFEFD5, 0xFFDAB9, 0xCD853F, 0xFFC0CB,  // ..Pink
    0xDDA0DD, 0xB0E0E6, 0x800080, 0xFF0000, 0xBC8F8F,
    0x4169E1, 0x8B4513, 0xFA8072, 0xF4A460, 0x2E8B57,  // ..SeaGreen
    0xFFF5EE, 0xA0522D, 0xC0C0C0, 0x87CEEB, 0x6A5ACD,
    0x708090, 0xFFFAFA, 0x00FF7F, 0x4682B4, 0xD2B48C,  // ..Tan
    0x008080, 0xD8BFD8, 0xFF6347, 0x40E0D0, 0xEE82EE,
    0xF5DEB3, 0xFFFFFF, 0xF5F5F5, 0xFFFF00, 0x9ACD32,  // ..YellowGreen
};
static_assert(std::size(kHtmlColors) == 140);

// Takes the entry of ident out of an owned collection and frees it.
void FreeIdent(TSortCollection* collection, int32_t ident) {
  int32_t index = 0;
  if (collection->SearchIdent(ident, index)) collection->AtFree(index);
}

void AppendRaw(std::string& key, int32_t value) { key.append(reinterpret_cast<const char*>(&value), 4); }

// The alignment of a synchronised plan item after its table's button style.
THallItemTextAlign AlignFor(TButtonStyle style) {
  switch (style) {
    case bsPictureTop:
      return htaBottom;
    case bsPictureLeft:
      return htaRight;
    case bsPictureRight:
      return htaLeft;
    case bsPictureBottom:
      return htaTop;
    default:
      return htaCenter;
  }
}

std::unique_ptr<THallPlanNotifier>& SharedNotifier() {
  static std::unique_ptr<THallPlanNotifier> notifier;
  return notifier;
}

}  // namespace

const std::vector<int32_t>& HtmlColorTable() {
  static const std::vector<int32_t> table = [] {
    std::vector<int32_t> t;
    for (uint32_t c : kHtmlColors) t.push_back(Rgb(c));
    return t;
  }();
  return table;
}

bool THallPlanBytesBitmap::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// --- serving positions and table groups

void TServingPosition::Create(int32_t ident) {
  inherited::Create(ident);
  if (ident == 0) FBColor = vcl::TColor(clNoColor);
}

void TServingPosition::InitNew() {
  inherited::InitNew();
  if (Ident != 0 && Collection != nullptr && Collection->IsLoaded())
    FBColor = vcl::TColor(HtmlColorTable()[std::size_t(ProgramRandom().Below(int32_t(HtmlColorTable().size()) - 1))]);
}

TReferentItem* TServingPosition::GetRestaurantItem() const {
  return FindItemByRefNo(kRestaurantsRefNo, FRestaurant.Value(), false);
}

void TServingPosition::SetRestaurant(TLinkToRestaurant value) {
  SetParentPropValue(this, "Restaurant", FRestaurant.Value(), value.Value());
}

VQ_BEGIN_CLASS(TServingPosition)
VQ_PROP(VisualType_BColor, &Self::FBColor, &Self::FBColor);
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(Restaurant, &Self::FRestaurant, &Self::SetRestaurant);
VQ_END_CLASS

TServingPositions::TServingPositions() : TClassifier(TServingPosition::StaticClass(), 16, 16) {}
TServingPositions::~TServingPositions() { LeaveHallPlanNotifier(this); }
void TServingPositions::AfterLoaded() { JoinHallPlanNotifier(this); }

VQ_BEGIN_CLASS(TServingPositions)
VQ_END_CLASS

void TTableGroup::SetDepartCode(int32_t value) {
  if (value < 0 || value > 99) ProcessErrorDescr(eValueOutOfRange, {0, 99});
  FDepartCode = value;
}

VQ_BEGIN_CLASS(TTableGroup)
VQ_PROP(DepartCode, &Self::FDepartCode, &Self::SetDepartCode);
VQ_END_CLASS

TTableGroups::TTableGroups() : TClassifier(TTableGroup::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TTableGroups)
VQ_END_CLASS

// --- tables

VQ_BEGIN_CLASS(TTableAttributeAssign)
VQ_END_CLASS

TTableAttributesAssigns::TTableAttributesAssigns()
    : TFieldedSortCollection(TTableAttributeAssign::StaticClass(), 10, 10) {}

std::string TTableAttributesAssigns::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "ATTRIBUTE";
  if (propName == "$PRNTFIELD$") return "TABLESIFR";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TTableAttributesAssigns)
VQ_END_CLASS

Tvq7Table::Tvq7Table() : FTableAttributes(std::make_unique<TTableAttributesAssigns>()) {
  FImage = TImageIndex(kNewTableImage);
}
Tvq7Table::Tvq7Table(int32_t ident)
    : TCustomVisualNamedClassifierItem(ident), FTableAttributes(std::make_unique<TTableAttributesAssigns>()) {
  FImage = TImageIndex(kNewTableImage);
}
Tvq7Table::~Tvq7Table() = default;

THallPlan* Tvq7Table::GetHallPlan() const { return RefItemOf<THallPlan>(kHallPlansRefNo, FHall.Value()); }

int32_t Tvq7Table::GetRestaurantIdent() const {
  THallPlan* plan = GetHallPlan();
  return plan ? plan->FRestaurant.Value() : 0;
}

TServingPosition* Tvq7Table::GetServingPosition() const {
  // The classifier's root has ident 0: a table without a position of its own
  // must not find it and miss its hall's.
  TServingPosition* position = FServingPosition.Value() != 0
                                   ? RefItemOf<TServingPosition>(kServingPositionsRefNo, FServingPosition.Value())
                                   : nullptr;
  if (position == nullptr) {
    if (THallPlan* plan = GetHallPlan())
      position = RefItemOf<TServingPosition>(kServingPositionsRefNo, plan->FServingPosition.Value());
  }
  return position && position->GetIdent() != 0 ? position : nullptr;
}

bool Tvq7Table::IsNameFree(const std::string& name) const {
  if (Collection == nullptr) return true;
  const int32_t restaurant = GetRestaurantIdent();
  for (int32_t i = 0; i < Collection->GetCount(); ++i) {
    auto* other = ObjectAs<Tvq7Table>(static_cast<TObject*>(Collection->At(i)));
    if (other && other != this && other->FStatus == rsActive && other->GetRestaurantIdent() == restaurant &&
        UpperCase(other->FName.Value()) == UpperCase(name))
      return false;
  }
  return true;
}

void Tvq7Table::SetName(const dynstr040& value) {
  const std::string name = CutToChars(value.Value(), 10);
  const bool live = !HasFlag(rfLoading);
  if (live && FStatus == rsActive && !IsNameFree(name)) ProcessErrorDescr(eTableNameTaken, {UpperCase(name)});
  FName = dynstr040(name);
  if (live && FCode == 0) {
    FCode = StrToIntDef(name, 0);
  }
}

void Tvq7Table::SetCode(int32_t value) {
  inherited::SetCode(value);
  if (!HasFlag(rfLoading) && FName.Value().empty()) FName = dynstr040(std::to_string(value));
}

void Tvq7Table::SetHall(TLinkToHallPlan value) { SetParentPropValue(this, "Hall", FHall.Value(), value.Value()); }

void Tvq7Table::SetServingPosition(TLinkToServingPosition value) {
  SetParentPropValue(this, "ServingPosition", FServingPosition.Value(), value.Value());
}

void Tvq7Table::SetTableGroup(TLinkToTableGroup value) {
  SetParentPropValue(this, "TableGroup", FTableGroup.Value(), value.Value());
}

bool Tvq7Table::GetDeviceFlag(int32_t bit) const { return bit >= 0 && bit < 8 && (FDeviceFlags.Bits() & (1u << bit)); }

void Tvq7Table::SetDeviceFlag(int32_t bit, bool value) {
  if (bit < 0 || bit > 7) return;
  const uint32_t mask = 1u << bit;
  FDeviceFlags = TVQ7RatedDeviceFlags::FromBits(value ? FDeviceFlags.Bits() | mask : FDeviceFlags.Bits() & ~mask);
}

void Tvq7Table::SetTableAttributes(TTableAttributesAssigns* value) {
  if (value != FTableAttributes.get()) FTableAttributes->Assign(value);
}

bool Tvq7Table::HasAttribute(int32_t attribute) const { return FTableAttributes->FindItem(attribute) != nullptr; }

void Tvq7Table::SetAttribute(int32_t attribute, bool value) {
  if (value == HasAttribute(attribute)) return;
  if (value)
    FTableAttributes->CreateItem(attribute);
  else
    FreeIdent(FTableAttributes.get(), attribute);
}

bool Tvq7Table::IsActive(int32_t orderType) {
  if (orderType != 0) return inherited::IsActive(orderType);
  return IsRated() && FStatus == rsActive && FLogDevice != 0 && FLane != 0;
}

void Tvq7Table::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key.clear();
  AppendRaw(key, GetRestaurantIdent());
  AppendRaw(key, FLogDevice);
  AppendRaw(key, FLane);
}

void Tvq7Table::RefreshDerived() {
  inherited::RefreshDerived();
  if (!IsNameFree(FName.Value())) ProcessErrorDescr(eTableNameTaken, {UpperCase(FName.Value())});
  if (IsRated() && FTariff.Value() == 0) ProcessErrorDescr(eRatedDeviceNoTariff, {GetCaption(false)});
  if (!IsRated() && FMaxGuests == 0) ProcessErrorDescr(eNoTablePlaces, {});
}

bool Tvq7Table::IsUsable() {
  if (!inherited::IsUsable()) return false;
  TServingPosition* position = GetServingPosition();
  return position == nullptr || !GetParamBool(kParamServingPositionRules, false) || position->GetActiveHierarchy();
}

void Tvq7Table::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  // A copied table gets a name and number of its own.
  if (!HasFlag(rfLoading) && prop && (prop->Name == "Name" || prop->Name == "Code")) return;
  inherited::AssignProperty(source, prop);
}

VQ_BEGIN_CLASS(Tvq7Table)
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(VisualType_Image, &Self::GetVisualType_Image, &Self::SetVisualType_Image);
VQ_PROP(VisualType_BColor, &Self::FBColor, &Self::FBColor);
VQ_PROP(VisualType_TextColor, &Self::FTextColor, &Self::FTextColor);
VQ_PROP(VisualType_Flags, &Self::FVisualFlags, &Self::FVisualFlags);
VQ_PROP(ServingPosition, &Self::FServingPosition, &Self::SetServingPosition);
VQ_PROP(TableGroup, &Self::FTableGroup, &Self::SetTableGroup);
VQ_PROP(Hall, &Self::FHall, &Self::SetHall);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(DoserDevice, &Self::FDoserDevice, &Self::FDoserDevice);
VQ_PROP(HallPlanItemKind, &Self::FHallPlanItemKind, &Self::FHallPlanItemKind);
VQ_PROP(TableUseKind, &Self::FTableUseKind, &Self::FTableUseKind);
VQ_PROP(MaxGuests, &Self::FMaxGuests, &Self::FMaxGuests);
VQ_PROP(ButtonNum, &Self::FButtonNum, &Self::FButtonNum);
VQ_PROP(PagerMsgNum, &Self::FPagerMsgNum, &Self::FPagerMsgNum);
VQ_PROP(DeviceFlags, &Self::FDeviceFlags, &Self::FDeviceFlags);
VQ_PROP(LogDevice, &Self::FLogDevice, &Self::FLogDevice);
VQ_PROP(Tariff, &Self::FTariff, &Self::FTariff);
VQ_PROP(MaxDeviceTime, &Self::FMaxDeviceTime, &Self::FMaxDeviceTime);
VQ_PROP(OnOffInterval, &Self::FOnOffInterval, &Self::FOnOffInterval);
VQ_PROP(Lane, &Self::FLane, &Self::FLane);
VQ_PROP(UserAttribute1, &Self::FUserAttribute1, &Self::FUserAttribute1);
VQ_PROP(UserAttribute2, &Self::FUserAttribute2, &Self::FUserAttribute2);
VQ_PROP(UserAttribute3, &Self::FUserAttribute3, &Self::FUserAttribute3);
VQ_PROP(TableAttributes, &Self::GetTableAttributes, &Self::SetTableAttributes);
VQ_PROP(ShutDownOnLimitExceeded, &Self::GetDeviceFlag, &Self::SetDeviceFlag)
    .Index(rdfShutDownOnLimitExceeded)
    .Stored(false);
VQ_PROP(UseDeviceAsTable, &Self::GetDeviceFlag, &Self::SetDeviceFlag).Index(rdfUseDeviceAsTable).Stored(false);
VQ_PROP(AllowReservation, &Self::GetAllowReservation, &Self::SetAllowReservation).Stored(false);
VQ_END_CLASS

Tvq7Tables::Tvq7Tables() : TReferentCollection(Tvq7Table::StaticClass(), 64, 64) {
  Indexes().SetSecondaryOrderCount(1);
  Indexes().SetSecondaryOrderNames({"RestaurantItem.ident, LogDevice, Lane"});
}

void Tvq7Tables::SecondaryOrderDuplicateError(TSecondaryOrder*, const std::string&, TReferentItem* found,
                                              TReferentItem* item) {
  ProcessErrorDescr(eRatedDevicesClash, {found->GetCaption(false), item->GetCaption(false)});
}

Tvq7Tables::~Tvq7Tables() { LeaveHallPlanNotifier(this); }
void Tvq7Tables::AfterLoaded() { JoinHallPlanNotifier(this); }
int32_t Tvq7Tables::GetRight(int32_t operation, TReferentItem* item) {
  auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(item));
  return table && table->IsRated() ? kRatedDeviceRight : inherited::GetRight(operation, item);
}
std::string Tvq7Tables::GetFieldName(std::string_view propName) const {
  if (SameText(propName, "TableAttributes")) return "TableAttributesAssigns";
  return TReferentCollection::GetFieldName(propName);
}

VQ_BEGIN_CLASS(Tvq7Tables)
VQ_END_CLASS

// --- hall plans

VQ_BEGIN_CLASS(THallPlanItem)
VQ_PROP(Left, &Self::FLeft, &Self::FLeft);
VQ_PROP(Top, &Self::FTop, &Self::FTop);
VQ_PROP(ImageIndex, &Self::FImageIndex, &Self::FImageIndex);
VQ_PROP(Text, &Self::FText, &Self::FText);
VQ_PROP(TextAlign, &Self::FTextAlign, &Self::FTextAlign);
VQ_PROP(FontColor, &Self::FFontColor, &Self::FFontColor);
VQ_PROP(FontType, &Self::FFontType, &Self::FFontType);
VQ_PROP(TouchRange, &Self::FTouchRange, &Self::FTouchRange);
VQ_PROP(Synchronized, &Self::FSynchronized, &Self::FSynchronized);
VQ_END_CLASS

THallPlanItems::THallPlanItems() : TFieldedSortCollection(THallPlanItem::StaticClass(), 16, 16) {}

std::string THallPlanItems::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "TABLE";
  if (propName == "$PRNTFIELD$") return "HALLPLAN";
  return inherited::GetFieldName(propName);
}

bool THallPlanItems::SameAs(const THallPlanItems& other) const {
  if (GetCount() != other.GetCount()) return false;
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (At(i)->GetIdent() != other.At(i)->GetIdent() || At(i)->IsDifferent(other.At(i))) return false;
  }
  return true;
}

VQ_BEGIN_CLASS(THallPlanItems)
VQ_END_CLASS

THallPlan::THallPlan() : FItems(std::make_unique<THallPlanItems>()) {}
THallPlan::THallPlan(int32_t ident) : TVisualNamedClassifierItem(ident), FItems(std::make_unique<THallPlanItems>()) {}
THallPlan::~THallPlan() = default;

bool THallPlan::IsPictureBlob(std::string_view name) {
  return std::any_of(std::begin(kImageBlobs), std::end(kImageBlobs),
                     [&](const char* b) { return SameText(std::string(name), b); });
}

std::string THallPlan::PackBlob(std::string_view name, const std::string& data) {
  if (!IsPictureBlob(name)) return data;
  std::string packed;
  LZWCompressBytes(data, packed);
  return packed;
}

std::string THallPlan::UnpackBlob(std::string_view name, const std::string& stored) {
  if (!IsPictureBlob(name)) return stored;
  std::string data;
  const int result = LZWDecompressBytes(stored, data, kMaxPictureSize);
  if (result == kLZWTooLarge)
    ProcessErrorDescr(eHallPlanPictureTooLarge, {TVarRec(std::string(name)), TVarRec(kMaxPictureSize)});
  else if (result != kLZWOk)
    ProcessErrorDescrNoArgs(eHallPlanBlobUnpack);
  if (result != kLZWOk) data.clear();
  return data;
}

bool THallPlan::ReadBlob(std::string_view name, std::string& data) {
  data.clear();
  auto* store = Collection ? dynamic_cast<IBlobSaveLoadIntf*>(Collection->GetItemSaveLoad().Get()) : nullptr;
  std::string stored;
  if (store == nullptr || !store->loadBlob(this, name, stored)) return false;
  data = UnpackBlob(name, stored);
  return true;
}

bool THallPlan::WriteBlob(std::string_view name, const std::string& data) {
  auto* store = Collection ? dynamic_cast<IBlobSaveLoadIntf*>(Collection->GetItemSaveLoad().Get()) : nullptr;
  if (store == nullptr || !store->storeBlob(this, name, PackBlob(name, data))) return false;
  if (SameText(std::string(name), kImageBlobs[FHPType])) reloadPicture_ = true;
  return true;
}

std::string THallPlan::GetPictureFileName() const {
  const std::string folder = LocalDataFolderHook();
  if (folder.empty()) return {};
  return (std::filesystem::path(folder) / "HPData" / Format("%.8X.BMP", {Ident})).string();
}

std::shared_ptr<IHallPlanBitmap> THallPlan::GetPicture() {
  if (!picture_ || reloadPicture_) picture_ = NewHallPlanBitmapHook();
  if (FLoadMode == lmRPCRequest || reloadPicture_) {
    std::string data;
    ReadBlob(kImageBlobs[FHPType], data);  // a missing blob is an empty picture
    picture_->LoadFromBytes(data);
    reloadPicture_ = false;
    if (FLoadMode == lmFile) {
      if (const std::string file = GetPictureFileName(); !file.empty()) {
        // A cache: no sync, but whole or not at all. Without it the next call
        // reads the blob again rather than a file that is stale or missing.
        try {
          WriteFileDurably(file, data, TFileSync::No);
        } catch (const EFCreateError& e) {
          reloadPicture_ = true;
          ProcessErrorDescr(eHallPlanPictureNotCached, {TVarRec(e.Message())});
        }
      }
    }
  } else if (FLoadMode == lmFile) {
    picture_->LoadFromFile(GetPictureFileName());
  }
  return picture_;
}

void THallPlan::SetHPType(THallPlanImageType value) {
  if (value != FHPType) reloadPicture_ = true;
  FHPType = value;
}

void THallPlan::SetLoadMode(THallPlanLoadMode value) {
  if (value != FLoadMode) {
    if (FLoadMode == lmMemory) picture_.reset();
    reloadPicture_ = true;
  }
  FLoadMode = value;
}

void THallPlan::SetItems(THallPlanItems* value) {
  if (value != FItems.get()) FItems->Assign(value);
}

void THallPlan::SetServingPosition(TLinkToServingPosition value) {
  SetParentPropValue(this, "ServingPosition", FServingPosition.Value(), value.Value());
}

void THallPlan::SetRestaurant(TLinkToRestaurant value) {
  SetParentPropValue(this, "Restaurant", FRestaurant.Value(), value.Value());
}

std::string THallPlan::GetHallPlanText() const { return Translate("[Hall Plan]"); }

VQ_BEGIN_CLASS(THallPlan)
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(Items, &Self::GetItems, &Self::SetItems);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(ServingPosition, &Self::FServingPosition, &Self::SetServingPosition);
VQ_PROP(Restaurant, &Self::FRestaurant, &Self::SetRestaurant);
VQ_PROP(VisualType_TZColor, &Self::FTZColor, &Self::FTZColor);
VQ_PROP(ServedAtCashServer, &Self::FServedAtCashServer, &Self::FServedAtCashServer);
VQ_PROP(HPType, &Self::FHPType, &Self::SetHPType);
VQ_PROP(LoadMode, &Self::FLoadMode, &Self::SetLoadMode);
VQ_PROP(HallPlan, &Self::GetHallPlanText, nullptr).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

THallPlans::THallPlans() : TClassifier(THallPlan::StaticClass(), 16, 16) {
  if (const std::string folder = LocalDataFolderHook(); !folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(folder) / "HPData", ignored);
  }
}

THallPlans::~THallPlans() { LeaveHallPlanNotifier(this); }
void THallPlans::AfterLoaded() { JoinHallPlanNotifier(this); }

std::string THallPlans::GetFieldName(std::string_view propName) const {
  if (propName == "Items") return "HallPlanItems";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(THallPlans)
VQ_END_CLASS

// --- items as text

namespace {

class THallPlanItemsSaveLoad : public TObjectSaveLoadIntf {
  VQ_OBJECT(THallPlanItemsSaveLoad, TObjectSaveLoadIntf)

 public:
  THallPlanItemsSaveLoad() : TObjectSaveLoadIntf(THallPlanItems::StaticClass()) {}
  void Save(TObject* object, std::string& text) override {
    auto* items = static_cast<THallPlanItems*>(object);
    TStringList lines;
    for (int32_t i = 0; i < items->GetCount(); ++i) {
      THallPlanItem* it = items->At(i);
      TStringList fields;
      for (int32_t v : {it->GetIdent(), it->FLeft, it->FTop, it->FImageIndex, int32_t(it->FTextAlign), it->FFontColor,
                        it->FFontType, it->FTouchRange, int32_t(it->FSynchronized)})
        fields.Add(std::to_string(v));
      fields.Add(it->FText.Value());
      lines.Add(fields.CommaText());
    }
    text = lines.Text();
  }
  void Load(const std::string& text, TObject* object) override {
    auto* items = static_cast<THallPlanItems*>(object);
    items->FreeAll();
    TStringList lines;
    lines.SetText(text);
    for (int32_t i = 0; i < lines.Count(); ++i) {
      TStringList fields;
      fields.SetCommaText(lines[i]);
      if (fields.Count() < 10) continue;
      auto number = [&](int32_t k) { return StrToIntDef(fields[k], 0); };
      auto* it = static_cast<THallPlanItem*>(items->CreateItem(number(0)));
      it->FLeft = number(1);
      it->FTop = number(2);
      it->FImageIndex = number(3);
      it->FTextAlign = THallItemTextAlign(std::clamp(number(4), 0, int32_t(htaBottom)));
      it->FFontColor = number(5);
      it->FFontType = number(6);
      it->FTouchRange = number(7);
      it->FSynchronized = number(8) != 0;
      it->FText = String40(fields[9]);
    }
  }
};

VQ_BEGIN_CLASS(THallPlanItemsSaveLoad)
VQ_END_CLASS

}  // namespace

void RegisterHallPlanItemsSaveLoad() {
  static const IPtr<IObjectSaveLoadIntf> handler(new THallPlanItemsSaveLoad());
  TPropConv::UnregisterHandler(handler);
  TPropConv::RegisterHandler(handler);
}

// --- notifier

THallPlanNotifier::THallPlanNotifier() = default;

THallPlanNotifier::~THallPlanNotifier() {
  for (TReferentCollection* c : collections_) c->Notifications().RemoveAllOf(this);
}

void THallPlanNotifier::RegisterCollection(TReferentCollection* collection) {
  if (collection == nullptr) return;
  collection->Notifications().Add(true, NotifyMethod<&THallPlanNotifier::OnBefore>(this));
  collection->Notifications().Add(false, NotifyMethod<&THallPlanNotifier::OnAfter>(this));
  collections_.push_back(collection);
  ++registrations_;
}

void THallPlanNotifier::ForgetCollection(TReferentCollection* collection) {
  if (std::erase(collections_, collection) > 0) collection->Notifications().RemoveAllOf(this);
}

void THallPlanNotifier::AddListener(const void* form, THallPlanListener listener) {
  if (form == nullptr || !listener) return;
  listeners_.emplace_back(form, std::move(listener));
}

void THallPlanNotifier::RemoveListeners(const void* form) {
  std::erase_if(listeners_, [&](const auto& l) { return l.first == form; });
}

void THallPlanNotifier::AddEvent(const THallPlanEvent& event) {
  if (!IsReady()) return;
  if (event.ObjectKind == 1) UpdatePlanItems(event);
  pending_.push_back(event);
}

void THallPlanNotifier::UpdatePlanItems(const THallPlanEvent& event) {
  auto* table = ObjectAs<Tvq7Table>(event.Item);
  TReferentCollection* plans = CollectionByRefNo(kHallPlansRefNo);
  if (plans == nullptr) return;
  auto* otherPlan = ObjectAs<THallPlan>(event.Other);
  for (int32_t i = 0; i < plans->GetCount(); ++i) {
    auto* plan = ObjectAs<THallPlan>(static_cast<TObject*>(plans->At(i)));
    THallPlanItem* item = plan ? plan->GetItems()->Find(event.Ident) : nullptr;
    if (item == nullptr) continue;
    const bool update = event.ChangeType == nUpdated || event.ChangeType == nAddedAsChild;
    if (update && (otherPlan == nullptr || otherPlan == plan)) {
      if (item->FSynchronized && table != nullptr) {
        item->FImageIndex = table->FImage.Value();
        item->FText = String40(table->FName.Value());
        item->FFontColor = table->FTextColor.Value();
        item->FTextAlign = AlignFor(table->FVisualFlags);
      }
    } else if (event.ChangeType == nDeleted || (update && otherPlan != plan)) {
      FreeIdent(plan->GetItems(), event.Ident);
    }
  }
}

void THallPlanNotifier::OnBefore(const TNotifyArgs& args) {
  if (args.ChangeType != nUpdated || args.Item == nullptr) return;
  if (auto* table = ObjectAs<Tvq7Table>(args.Item)) {
    before_ = {table->GetIdent(), table->FTextColor, table->FImage, table->FName.Value(),
               AlignFor(table->FVisualFlags)};
  } else if (auto* position = ObjectAs<TServingPosition>(args.Item)) {
    colorBefore_ = position->FBColor;
  } else if (auto* plan = ObjectAs<THallPlan>(args.Item)) {
    itemsBefore_ = std::make_unique<THallPlanItems>();
    itemsBefore_->Assign(plan->GetItems());
  }
}

void THallPlanNotifier::OnAfter(const TNotifyArgs& args) {
  const int32_t refNo = args.Collection ? args.Collection->GetRefID() : 0;
  if (args.ChangeType == nCollectionDestroied) {
    // The collection is telling its listeners: its list is left alone, so
    // the listeners after this one still hear it.
    std::erase(collections_, args.Collection);
    return;
  }
  if (args.Origin <= 1) {
    THallPlanEvent e{0, args.Item, args.Ident, args.Origin, args.ChangeType, args.Other};
    if (refNo == kTablesRefNo) {
      e.ObjectKind = 1;
      auto* table = ObjectAs<Tvq7Table>(args.Item);
      if (args.ChangeType == nUpdated && table) {
        const TTableLook now{table->GetIdent(), table->FTextColor, table->FImage, table->FName.Value(),
                             AlignFor(table->FVisualFlags)};
        if (now.Ident != before_.Ident || now.TextColor != before_.TextColor || now.Image != before_.Image ||
            now.Name != before_.Name || now.Align != before_.Align)
          AddEvent(e);
        if (table->FStatus != rsActive) {
          e.ChangeType = nDeleted;
          AddEvent(e);
        }
      } else if (args.ChangeType == nDeleted) {
        AddEvent(e);
      } else if (args.ChangeType == nAddedAsChild && args.Other && args.Other->InLoadedCollection() &&
                 (ObjectAs<TServingPosition>(args.Other) || ObjectAs<THallPlan>(args.Other))) {
        AddEvent(e);
      }
    } else if (refNo == kServingPositionsRefNo) {
      e.ObjectKind = 2;
      auto* position = ObjectAs<TServingPosition>(args.Item);
      if (args.ChangeType == nUpdated && position && position->FBColor != colorBefore_) AddEvent(e);
    } else if (refNo == kHallPlansRefNo) {
      auto* plan = ObjectAs<THallPlan>(args.Item);
      if (args.ChangeType == nUpdated && plan && !(itemsBefore_ && plan->GetItems()->SameAs(*itemsBefore_)))
        AddEvent(e);
      // Only a single change of the form or of the main picture concerns windows.
      if (args.ChangeType == nBlobChanged && ChangedBlobNames.size() == 1 &&
          (SameText(ChangedBlobNames[0], THallPlan::kDFMBlob) ||
           SameText(ChangedBlobNames[0], THallPlan::kImageBlobs[0])))
        AddEvent(e);
    } else if (refNo == kImageNodesRefNo) {
      e.ObjectKind = 3;
      if (args.ChangeType == nUpdated) AddEvent(e);
    }
  }
  if (args.ChangeType != nParentChanged && IsReady()) Dispatch();
}

void THallPlanNotifier::Dispatch() {
  // Nobody ever signals the wait this dispatch once began with, so it
  // delivers at once instead of stalling the task for a second.
  ++depth_;
  struct TLeave {
    THallPlanNotifier* self;
    ~TLeave() {
      if (--self->depth_ == 0) {
        self->pending_.clear();
        self->position_ = 0;
      }
    }
  } leave{this};
  while (position_ < pending_.size()) {
    const THallPlanEvent event = pending_[position_++];
    const auto listeners = listeners_;
    for (const auto& [form, listener] : listeners) {
      try {
        listener(event);
      } catch (...) {
        // A window that fails on one event still gets the next.
      }
    }
  }
}

THallPlanNotifier* HallPlanNotifier() { return SharedNotifier().get(); }

void JoinHallPlanNotifier(TReferentCollection* collection) {
  if (THallPlanNotifier* n = HallPlanNotifier()) n->RegisterCollection(collection);
}

void LeaveHallPlanNotifier(TReferentCollection* collection) {
  if (THallPlanNotifier* n = HallPlanNotifier()) n->ForgetCollection(collection);
}

void StartHallUnit() {
  SharedNotifier() = std::make_unique<THallPlanNotifier>();
  RegisterHallPlanItemsSaveLoad();
}

void StopHallUnit() { SharedNotifier().reset(); }

}  // namespace vq
