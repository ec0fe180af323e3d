#include "inspector/domainrows/schemeassign.h"

#include <array>
#include <set>

#include "core/data/sortcollection.h"
#include "domain/halls/resolutions.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/menu/itemprops.h"
#include "domain/model/itemsof.h"
#include "domain/olap/reportitems.h"
#include "domain/periphery/receipts.h"
#include "domain/staff/access.h"
#include "inspector/domainrows/dialogeditors.h"
#include "inspector/links/suitfilters.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

TFormSchemeDetailsInfoCache::TFormSchemeDetailsInfoCache() = default;
TFormSchemeDetailsInfoCache::~TFormSchemeDetailsInfoCache() = default;

TFormSchemeDetailsInfoCache& FormSchemeDetailsInfoCache() {
  static TFormSchemeDetailsInfoCache cache;
  return cache;
}

// Tables follow the designed forms (23) and the schemes themselves (31): a
// scheme freed and another made at its address must not find its table.
void TFormSchemeDetailsInfoCache::Watch() {
  const int32_t numbers[2] = {kFormDetailsRefNo, kFormSchemesRefNo};
  for (int i = 0; i < 2; ++i) {
    TReferentCollection* c = CollectionByRefNo(numbers[i]);
    if (c == watched_[i]) continue;
    if (watched_[i] != nullptr) tables_.clear();
    watched_[i] = c;
    if (c != nullptr)
      c->Notifications().Add(false, NotifyMethod<&TFormSchemeDetailsInfoCache::CollectionChanged>(this));
  }
}

void TFormSchemeDetailsInfoCache::CollectionChanged(const TNotifyArgs&) { InvalidateAll(); }

TIntValuesList* TFormSchemeDetailsInfoCache::GetSchemeTable(TFormScheme* scheme) {
  Watch();
  auto found = tables_.find(scheme);
  return found != tables_.end() && scheme->GetDetails()->GetCount() > 0 ? found->second.get() : nullptr;
}

TIntValuesList* TFormSchemeDetailsInfoCache::BuildSchemeTable(TFormScheme* scheme) {
  Watch();
  if (scheme == nullptr || scheme->GetDetails()->GetCount() == 0) return nullptr;
  std::unique_ptr<TIntValuesList>& table = tables_[scheme];
  if (!table) table = std::make_unique<TIntValuesList>(4);
  TPerfectDetailFinder::getFormSchemeDetailsInfo(scheme, *table);
  ++Builds;
  return table.get();
}

int32_t TFormSchemeDetailsInfoCache::GetAssignedForm(TFormScheme* scheme, int32_t formClass, int32_t resolution,
                                                     bool touch) {
  TIntValuesList* table = GetSchemeTable(scheme);
  if (table == nullptr || (table->GetCount() == 0 && formClass != 0)) table = BuildSchemeTable(scheme);
  if (table == nullptr) return 0;
  const std::array<int32_t, 4> key{formClass, resolution, touch ? 1 : 0, 0};
  int32_t index = 0;
  table->Find(key, index);
  if (index < table->GetCount() && table->GetValue(0, index) == formClass && table->GetValue(1, index) == resolution &&
      table->GetValue(2, index) == key[2])
    return table->GetValue(3, index);
  return 0;
}

int32_t TFormSchemeDetailsInfoCache::CountAssignedForms(TFormScheme* scheme, int32_t formClass) {
  TIntValuesList* table = GetSchemeTable(scheme);
  if (table == nullptr) table = BuildSchemeTable(scheme);
  if (table == nullptr) return 0;
  std::set<int32_t> forms;
  for (int32_t i = 0; i < table->GetCount(); ++i)
    if (table->GetValue(0, i) == formClass) forms.insert(table->GetValue(3, i));
  return int32_t(forms.size());
}

void TFormSchemeDetailsInfoCache::InvalidateScheme(TFormScheme* scheme) {
  auto found = tables_.find(scheme);
  if (found != tables_.end()) found->second->FreeAll();
}

void TFormSchemeDetailsInfoCache::InvalidateAll() {
  for (auto& [scheme, table] : tables_) table->FreeAll();
}

// --- rows

namespace {

TFormScheme* SchemeOf(TvqPropertyEditor& e) {
  return ObjectAs<TFormScheme>(e.PropCount > 0 ? e.GetComponent(0) : nullptr);
}

int32_t FormClassOf(TvqPropertyEditor& e) {
  const TPropInfo* prop = e.PropCount > 0 ? e.GetPropInfo() : nullptr;
  return prop != nullptr && prop->Index != kNoIndex ? prop->Index : 0;
}

}  // namespace

void TFormSchemeAssignmentEdit::GetValue(std::string& value) {
  TFormScheme* scheme = SchemeOf(*this);
  const int32_t count = scheme ? FormSchemeDetailsInfoCache().CountAssignedForms(scheme, FormClassOf(*this)) : 0;
  value = Format(Translate("%d form instances"), {count});
}

bool TFormSchemeAssignmentEdit::GetAttribute(int attribute) {
  return attribute == paSubProperties || attribute == paNotMovable;
}

void TFormSchemeAssignmentEdit::GetExtraProperties(TObject*, const TvqGetPropEditProc& proc) {
  if (PropCount == 0) return;
  TReferentCollection* resolutions = GetCollectionByRefNo(kDisplayResolutionsRefNo, true, true);
  if (resolutions == nullptr) return;
  for (int32_t i = 0; i < resolutions->GetCount(); ++i) {
    auto* resolution = ObjectAs<TDisplayResolution>(resolutions->Item(i));
    if (resolution == nullptr || resolution->GetIdent() == 0 || !IsItemUsable(resolution)) continue;
    for (bool touch : {false, true}) proc(new TFormSchemeAssignmentSubEdit(this, resolution->GetIdent(), touch));
  }
}

TFormSchemeAssignmentSubEdit::TFormSchemeAssignmentSubEdit(TFormSchemeAssignmentEdit* parent, int32_t resolution,
                                                           bool touch)
    : TRefProperty(parent->GetOwner(), parent->PropCount, parent), ResolutionIdent(resolution), TouchScreen(touch) {
  for (int i = 0; i < parent->PropCount; ++i) SetPropEntry(i, parent->GetComponent(i), parent->GetPropInfoAt(i));
  TReferentCollection* resolutions = CollectionByRefNo(kDisplayResolutionsRefNo);
  Resolution = resolutions ? resolutions->Find<TDisplayResolution>(resolution) : nullptr;
}

int32_t TFormSchemeAssignmentSubEdit::FormClass() { return FormClassOf(*this); }

int32_t TFormSchemeAssignmentSubEdit::GetRefName() { return kFormDetailsRefNo; }

void TFormSchemeAssignmentSubEdit::GetName(std::string& name) {
  name = Resolution != nullptr ? Resolution->GetCaption(false) : std::string("unknown");
  if (TouchScreen) name += " <TS>";
}

int32_t TFormSchemeAssignmentSubEdit::GetValueAt(int) {
  TFormScheme* scheme = SchemeOf(*this);
  return scheme ? FormSchemeDetailsInfoCache().GetAssignedForm(scheme, FormClass(), ResolutionIdent, TouchScreen) : 0;
}

bool TFormSchemeAssignmentSubEdit::SuitableItem(const TSuitableItemInfo& info) {
  TFormScheme* scheme = SchemeOf(*this);
  auto* form = ObjectAs<TVQ7FormDetail>(info.Item);
  if (scheme == nullptr || form == nullptr) return false;
  if (form->FFormClass.Value() != FormClass() || form->FResolution.Value() != ResolutionIdent ||
      form->FTouchScreen != TouchScreen)
    return false;
  if (scheme->FLangMode == flAuto && !form->FFlags.Contains(ffAutoTranslate)) return false;
  return TRefProperty::SuitableItem(info);
}

bool TFormSchemeAssignmentSubEdit::HasAttribute(int attribute) {
  const bool inherited = TRefProperty::HasAttribute(attribute);
  switch (attribute) {
    case paNoRequiredCheck:
      return true;
    case paReadOnly:
      return inherited || !HasSuitableItems();
    case paHidden:
      return inherited || Resolution == nullptr || !IsItemUsable(Resolution);
    case paValueMissing: {
      if (inherited) return true;
      auto* formClass = RefItemOf<TVQ7Form>(kFormsRefNo, FormClass());
      if (formClass == nullptr || formClass->FFormType == ftUserForm) return false;
      TFormScheme* scheme = SchemeOf(*this);
      auto* assigned = RefItemOf<TReferentItem>(kFormDetailsRefNo, GetValueAt(0));
      return scheme != nullptr && scheme->GetStatus() == rsActive && (assigned == nullptr || !IsItemUsable(assigned));
    }
    default:
      return inherited;
  }
}

void TFormSchemeAssignmentSubEdit::SetRefValue(int32_t value) {
  TReferentCollection* forms = CollectionByRefNo(kFormDetailsRefNo);
  for (int i = 0; i < PropCount; ++i) {
    auto* scheme = ObjectAs<TFormScheme>(GetComponent(i));
    if (scheme == nullptr) continue;
    TFormSchemeDetails* details = scheme->GetDetails();
    for (int32_t d = details->GetCount() - 1; d >= 0; --d) {
      TFormSchemeDetail* detail = details->At(d);
      TVQ7FormDetail* form = detail->GetFormDetail();
      if (form != nullptr && form->FFormClass.Value() == FormClass() && form->FResolution.Value() == ResolutionIdent &&
          form->FTouchScreen == TouchScreen)
        details->DeleteAndFree(detail);
    }
    if (value != 0 && forms != nullptr && forms->FindItem(value) != nullptr && details->FindItem(value) == nullptr) {
      auto* added = static_cast<TFormSchemeDetail*>(details->CreateItem(value));
      added->SetFormTypeID(TLinkToFormItem(FormClass()));
    }
    FormSchemeDetailsInfoCache().InvalidateScheme(scheme);
  }
}

// --- layout schemes

namespace {

int32_t LinkKindOf(TvqPropertyEditor& e) {
  const TPropInfo* prop = e.PropCount > 0 ? e.GetPropInfo() : nullptr;
  return prop != nullptr && prop->Index != kNoIndex ? prop->Index : 0;
}

// Only a layout scheme itself has layout links, not an object of a class
// derived from it.
TMaketScheme* ExactMaketScheme(TObject* object) {
  return object != nullptr && object->ClassType() == TMaketScheme::StaticClass() ? static_cast<TMaketScheme*>(object)
                                                                                 : nullptr;
}

}  // namespace

void TMaketSelectorAssignProperty::GetValueText(std::string& text) { text = Translate("Expand to view"); }

bool TMaketSelectorAssignProperty::GetAttribute(int attribute) {
  return attribute == paSubProperties || attribute == paNotMovable;
}

void TMaketSelectorAssignProperty::GetExtraProperties(TObject*, const TvqGetPropEditProc& proc) {
  auto* first = PropCount > 0 ? ObjectAs<TReferentItem>(GetComponent(0)) : nullptr;
  // An unsaved scheme has no ident its layout link could name.
  if (first == nullptr || first->GetIdent() == 0) return;
  TReferentCollection* groups = GetCollectionByRefNo(kSelectorGroupsRefNo, true, true);
  for (int32_t i = 0; i < groups->GetCount(); ++i) {
    TReferentItem* group = groups->Item(i);
    if (IsItemPagesSelectorGroup(group)) proc(new TMaketSelectorAssignSubProperty(this, group->GetIdent()));
  }
}

TMaketSelectorAssignSubProperty::TMaketSelectorAssignSubProperty(TMaketSelectorAssignProperty* parent, int32_t group)
    : TvqStringProperty(parent->GetOwner(), parent->PropCount, parent),
      LinkKind(LinkKindOf(*parent)),
      GroupIdent(group) {
  for (int i = 0; i < parent->PropCount; ++i) SetPropEntry(i, parent->GetComponent(i), parent->GetPropInfoAt(i));
}

void TMaketSelectorAssignSubProperty::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TvqStringProperty::SetPropEntry(index, instance, propInfo);
  Link = nullptr;
  if (TMaketScheme* scheme = ExactMaketScheme(instance)) Link = scheme->GetMaketLink(LinkKind, false);
}

void TMaketSelectorAssignSubProperty::GetName(std::string& name) {
  name = GetCollectionLinkPrefix(kSelectorGroupsRefNo) + std::to_string(GroupIdent);
}

void TMaketSelectorAssignSubProperty::GetValueText(std::string& text) {
  // The link is looked up again: it may have been made since the row was bound.
  TMaketScheme* scheme = ExactMaketScheme(PropCount > 0 ? GetComponent(0) : nullptr);
  Link = scheme != nullptr ? scheme->GetMaketLink(LinkKind, false) : nullptr;
  int32_t count = 0;
  if (Link != nullptr)
    ForEachItem<TSelector>(kSelectorsRefNo, [&](TSelector* page) {
      if (page->FSelectorGroup.Value() == GroupIdent && page->FGoToOperation == kMaketLinkPagesOperation &&
          page->FParameter == Link->GetIdent() && !IsItemDeleted(page))
        ++count;
    });
  text = Format(Translate("%d pages"), {count});
}

bool TMaketSelectorAssignSubProperty::GetAttribute(int attribute) {
  return attribute == paDialog || attribute == paReadOnly || attribute == paNotMovable;
}

void TMaketSelectorAssignSubProperty::ButtonClick(TEditInfo& info) { Edit(info.ReadOnly); }

void TMaketSelectorAssignSubProperty::Edit(bool readOnly) {
  TReferentCollection* groups = GetCollectionByRefNo(kSelectorGroupsRefNo, true, true);
  auto* group = ObjectAs<TSelectorGroup>(FindItem(groups, GroupIdent, true));
  if (TMaketScheme* scheme = ExactMaketScheme(PropCount > 0 ? GetComponent(0) : nullptr)) {
    Link = scheme->GetMaketLink(LinkKind, true);
    Dialogs().RunModal(&DefaultOpenSelectorEditorForGroup, group, kMaketLinkPagesOperation, readOnly, Link->GetIdent());
  }
  RaisePropertyUnchanged();
}

}  // namespace vq
