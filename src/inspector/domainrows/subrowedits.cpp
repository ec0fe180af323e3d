#include "inspector/domainrows/subrowedits.h"

#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/classifications.h"
#include "domain/model/itemsof.h"
#include "domain/olap/extbases.h"
#include "domain/staff/access.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "inspector/base/propreg.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// The item a row stands for: its property's index in collection refNo.
template <class T>
T* RowItem(TvqPropertyEditor& editor, int32_t refNo) {
  const TPropInfo* prop = editor.PropCount > 0 ? editor.GetPropInfo() : nullptr;
  return prop != nullptr ? RefItemOf<T>(refNo, prop->Index) : nullptr;
}

// Hands a sub-row the parent's objects and properties.
void BindLike(TvqPropertyEditor& parent, TvqPropertyEditor* row) {
  for (int i = 0; i < parent.PropCount; ++i) row->SetPropEntry(i, parent.GetComponent(i), parent.GetPropInfoAt(i));
}

// A category belongs to the classification whose ident shares its high bytes.
bool InClassification(int32_t category, int32_t classification) {
  return classification != 0 && (category >> 8) == (classification >> 8);
}

}  // namespace

// --- colours of a colour scheme

TVQ7ColorMapping* TColorMappingAssignmentEdit::Mapping() {
  return RowItem<TVQ7ColorMapping>(*this, kColorMappingsRefNo);
}

bool TColorMappingAssignmentEdit::HasAttribute(int attribute) {
  return attribute == paSubProperties || attribute == paReadOnly || TvqPropertyEditor::HasAttribute(attribute);
}

void TColorMappingAssignmentEdit::GetValueText(std::string& text) {
  TVQ7ColorMapping* mapping = Mapping();
  text.clear();
  if (mapping == nullptr) return;
  int children = 0;
  for (TVQ7ColorMapping* m : RefItemsOf<TVQ7ColorMapping>(kColorMappingsRefNo))
    if (m->FParent.Value() == mapping->GetIdent() && m->GetIdent() != mapping->GetIdent()) ++children;
  text = Format(Translate("Total Colors: %d"), {children});
}

void TColorMappingAssignmentEdit::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  TVQ7ColorMapping* mapping = Mapping();
  if (mapping == nullptr) return;
  for (TVQ7ColorMapping* child : RefItemsOf<TVQ7ColorMapping>(kColorMappingsRefNo)) {
    if (child->FParent.Value() != mapping->GetIdent() || child == mapping) continue;
    auto* row = new TColorMappingAssignmentSubEdit(owner, PropCount, this, child);
    BindLike(*this, row);
    proc(row);
  }
}

TColorMappingAssignmentSubEdit::TColorMappingAssignmentSubEdit(TObject* owner, int count, TvqPropertyEditor* parent,
                                                               TVQ7ColorMapping* child)
    : TvqPropertyEditor(owner, count, parent), child_(child) {}

bool TColorMappingAssignmentSubEdit::HasAttribute(int attribute) {
  return attribute == paNotMovable || TvqPropertyEditor::HasAttribute(attribute);
}

void TColorMappingAssignmentSubEdit::GetName(std::string& name) { name = child_ ? child_->GetName() : std::string(); }

int32_t TColorMappingAssignmentSubEdit::ColourAt(int index) {
  auto* scheme = ObjectAs<TVQ7ColorScheme>(GetComponent(index));
  if (scheme == nullptr || child_ == nullptr) return kNoMappedColour;
  auto* entry = static_cast<TVQ7ColorSchemeDetail*>(scheme->GetDetails()->FindItem(child_->GetIdent()));
  return entry != nullptr ? entry->FMappedValue : kNoMappedColour;
}

void TColorMappingAssignmentSubEdit::GetValueText(std::string& text) { text = std::to_string(ColourAt(0)); }

bool TColorMappingAssignmentSubEdit::AllEqual() {
  for (int i = 1; i < PropCount; ++i)
    if (ColourAt(i) != ColourAt(0)) return false;
  return true;
}

void TColorMappingAssignmentSubEdit::internalSetValue(const std::string& value) {
  int32_t colour = 0;
  if (!TryStrToInt(Trim(value), colour)) throw EConvertError(Format("'%s' is not a valid integer value", {value}));
  for (int i = 0; i < PropCount; ++i) {
    auto* scheme = ObjectAs<TVQ7ColorScheme>(GetComponent(i));
    if (scheme == nullptr || child_ == nullptr) continue;
    auto* entry = static_cast<TVQ7ColorSchemeDetail*>(scheme->GetDetails()->FindItem(child_->GetIdent()));
    if (entry == nullptr)
      entry = static_cast<TVQ7ColorSchemeDetail*>(scheme->GetDetails()->CreateItem(child_->GetIdent()));
    if (entry != nullptr) entry->FMappedValue = colour;
  }
}

// --- printers of categories

int32_t TLogicalPrinterClasificationEdit::GetRefName() { return kClassificatorGroupsRefNo; }

bool TLogicalPrinterClasificationEdit::HasAttribute(int attribute) {
  auto* device = ObjectAs<TVQ7Device>(GetComponent(0));
  switch (attribute) {
    case paSubProperties:
      return device != nullptr && device->GetIsPrinter();
    case paRevertable:
      return true;
    case paHidden:
      return device == nullptr || (!device->GetIsPrinter() && !device->GetIsScales());
    case paMultiSelect:
      return false;
    default:
      return TRefProperty::HasAttribute(attribute);
  }
}

bool TLogicalPrinterClasificationEdit::SuitableItem(const TSuitableItemInfo& info) {
  auto* device = ObjectAs<TVQ7Device>(GetComponent(0));
  if (device != nullptr && (device->GetIsPrinter() || device->GetIsScales())) {
    if (info.Item == nullptr || IsItemDeleted(info.Item)) return false;
    TClass real = info.Item->GetRealClass();
    return device->GetIsPrinter() ? real->InheritsFrom(TClassification::StaticClass())
                                  : real->InheritsFrom(TCategory::StaticClass());
  }
  return TRefProperty::SuitableItem(info);
}

void TLogicalPrinterClasificationEdit::SetRefValue(int32_t value) {
  for (int i = 0; i < PropCount; ++i)
    if (auto* device = ObjectAs<TVQ7Device>(GetComponent(i))) device->GetDetails()->DeleteAll();
  TRefProperty::SetRefValue(value);
}

void TLogicalPrinterClasificationEdit::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  TReferentCollection* groups = CollectionByRefNo(kClassificatorGroupsRefNo);
  for (int32_t i = 0; groups != nullptr && i < groups->GetCount(); ++i) {
    TReferentItem* category = groups->Item(i);
    if (category == nullptr || (category->GetIdent() & 0xFF) == 0 || GetItemStatus(category) != rsActive) continue;
    auto* row = new TLogicalPrinterClassificationSubEdit(owner, PropCount, this, category);
    BindLike(*this, row);
    proc(row);
  }
}

TLogicalPrinterClassificationSubEdit::TLogicalPrinterClassificationSubEdit(TObject* owner, int count,
                                                                           TvqPropertyEditor* parent,
                                                                           TReferentItem* category)
    : TRefProperty(owner, count, parent), category_(category) {}

int32_t TLogicalPrinterClassificationSubEdit::GetRefName() { return kDevicesRefNo; }

TVQ7Device* TLogicalPrinterClassificationSubEdit::Device() { return ObjectAs<TVQ7Device>(GetComponent(0)); }

void TLogicalPrinterClassificationSubEdit::GetName(std::string& name) {
  name = category_ != nullptr ? category_->GetName() : std::string();
}

bool TLogicalPrinterClassificationSubEdit::SuitableItem(const TSuitableItemInfo& info) {
  TVQ7Device* self = Device();
  auto* candidate = ObjectAs<TVQ7Device>(static_cast<TObject*>(info.Item));
  if (self == nullptr || candidate == nullptr || candidate == self || category_ == nullptr) return false;
  if (!candidate->GetIsPrinter() || GetItemStatus(candidate) != rsActive) return false;
  // A printer that sends this category on itself would make a loop.
  if (candidate->GetDetails()->FindItem(category_->GetIdent()) != nullptr) return false;
  return candidate->FLPClassification == 0 || candidate->FLPClassification == self->FLPClassification;
}

bool TLogicalPrinterClassificationSubEdit::HasAttribute(int attribute) {
  TVQ7Device* self = Device();
  switch (attribute) {
    case paHidden:
      return self == nullptr || category_ == nullptr ||
             !InClassification(category_->GetIdent(), self->FLPClassification);
    case paReadOnly: {
      TReferentCollection* devices = CollectionByRefNo(kDevicesRefNo);
      for (int32_t i = 0; devices != nullptr && i < devices->GetCount(); ++i)
        if (SuitableItem({GetComponent(0), devices->Item(i), {}})) return TRefProperty::HasAttribute(attribute);
      return true;
    }
    case paMultiSelect:
      return false;
    default:
      return TRefProperty::HasAttribute(attribute);
  }
}

int32_t TLogicalPrinterClassificationSubEdit::GetValueAt(int index) {
  auto* device = ObjectAs<TVQ7Device>(GetComponent(index));
  if (device == nullptr || category_ == nullptr) return 0;
  auto* entry = static_cast<TVQ7DeviceDetail*>(device->GetDetails()->FindItem(category_->GetIdent()));
  return entry != nullptr ? entry->FDeviceID : 0;
}

void TLogicalPrinterClassificationSubEdit::SetRefValue(int32_t value) {
  for (int i = 0; i < PropCount; ++i) {
    auto* device = ObjectAs<TVQ7Device>(GetComponent(i));
    if (device == nullptr || category_ == nullptr) continue;
    TVQ7DeviceDetails* details = device->GetDetails();
    if (value == 0) {
      details->DeleteByIdent(category_->GetIdent());
      continue;
    }
    auto* entry = static_cast<TVQ7DeviceDetail*>(details->FindItem(category_->GetIdent()));
    if (entry == nullptr) entry = static_cast<TVQ7DeviceDetail*>(details->CreateItem(category_->GetIdent()));
    if (entry != nullptr) entry->FDeviceID = value;
  }
}

// --- data bans of a report server

TVQReportServer* TReportServerRestDataBansProperty::Server() { return ObjectAs<TVQReportServer>(GetComponent(0)); }

bool TReportServerRestDataBansProperty::HasAttribute(int attribute) {
  switch (attribute) {
    case paSubProperties:
    case paReadOnly:
      return true;
    case paMultiSelect:
      return false;
    case paHidden: {
      TVQReportServer* server = Server();
      if (server == nullptr || server->GetServerFlag(rsfShowInactiveCashGroups)) return false;
      auto* restaurant = RowItem<TVQ7Restaurant>(*this, kRestaurantsRefNo);
      if (restaurant == nullptr) return true;
      for (TCashGroup* group : RefItemsOf<TCashGroup>(kCashGroupsRefNo))
        if (group->FRestaurant.Value() == restaurant->GetIdent() && GetItemStatus(group) == rsActive) return false;
      return true;
    }
    default:
      return TvqPropertyEditor::HasAttribute(attribute);
  }
}

void TReportServerRestDataBansProperty::GetValueText(std::string& text) {
  TVQReportServer* server = Server();
  auto* restaurant = RowItem<TVQ7Restaurant>(*this, kRestaurantsRefNo);
  text = server != nullptr && restaurant != nullptr && server->GetRestaurantDataBan(restaurant->GetIdent()) ? "True"
                                                                                                            : "False";
}

void TReportServerRestDataBansProperty::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  auto* restaurant = RowItem<TVQ7Restaurant>(*this, kRestaurantsRefNo);
  if (restaurant == nullptr) return;
  for (TCashGroup* group : RefItemsOf<TCashGroup>(kCashGroupsRefNo)) {
    if (group->FRestaurant.Value() != restaurant->GetIdent()) continue;
    auto* row = new TReportServerServDataBansProperty(owner, PropCount, this, group);
    BindLike(*this, row);
    proc(row);
  }
}

TReportServerServDataBansProperty::TReportServerServDataBansProperty(TObject* owner, int count,
                                                                     TvqPropertyEditor* parent, TCashGroup* cashGroup)
    : TvqPropertyEditor(owner, count, parent), cashGroup_(cashGroup) {}

TVQReportServer* TReportServerServDataBansProperty::Server() { return ObjectAs<TVQReportServer>(GetComponent(0)); }

bool TReportServerServDataBansProperty::HasAttribute(int attribute) {
  TVQReportServer* server = Server();
  switch (attribute) {
    case paValueList:
    case paRevertable:
      return true;
    case paMultiSelect:
      return false;
    case paReadOnly:
      // A server bound to one restaurant takes exactly that one's data.
      return server == nullptr ||
             (server->FHandlesRestaurants.Value() != 0 && !server->GetServerFlag(rsfGatherAllRestaurantsData));
    case paHidden:
      return server != nullptr && !server->GetServerFlag(rsfShowInactiveCashGroups) && cashGroup_ != nullptr &&
             GetItemStatus(cashGroup_) != rsActive;
    default:
      return TvqPropertyEditor::HasAttribute(attribute);
  }
}

void TReportServerServDataBansProperty::GetName(std::string& name) {
  name = cashGroup_ != nullptr ? cashGroup_->GetName() : Translate("N/A");
}

void TReportServerServDataBansProperty::GetValueText(std::string& text) {
  TVQReportServer* server = Server();
  text = server != nullptr && cashGroup_ != nullptr && server->GetCashGroupDataBan(cashGroup_->GetIdent()) ? "True"
                                                                                                           : "False";
}

void TReportServerServDataBansProperty::GetValues(const TvqGetValueProc& proc) {
  proc("False", nullptr);
  proc("True", nullptr);
}

void TReportServerServDataBansProperty::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  const bool on = SameText(text, "True");
  if (!on && !SameText(text, "False")) return;
  if (TVQReportServer* server = Server(); server != nullptr && cashGroup_ != nullptr)
    server->SetCashGroupDataBan(cashGroup_->GetIdent(), on);
}

void RegisterSubRowEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPropertyEditor(TypeInfoOf<TColorMapping>(), GetClass("TVQ7ColorScheme"), "",
                         TColorMappingAssignmentEdit::StaticEditorClass());
  RegisterPropertyEditor(TypeInfoOf<TReportServerDataBan>(), GetClass("TVQReportServer"), "",
                         TReportServerRestDataBansProperty::StaticEditorClass());
  if (TClass device = GetClass("TVQ7Device"))
    if (const TPropInfo* prop = device->FindProperty("LPClassification"))
      RegisterPropertyEditor(prop->PropType, device, "LPClassification",
                             TLogicalPrinterClasificationEdit::StaticEditorClass());
}

}  // namespace vq
