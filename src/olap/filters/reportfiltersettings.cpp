#include "olap/filters/reportfiltersettings.h"

#include "core/text/localize.h"
#include "inspector/base/propedit.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubeconsts.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/refcubedim.h"
#include "olap/filters/reffilteritems.h"
#include "refs/items/custprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr const char* kCustomPrefix = "customFilter";
constexpr const char* kReportPrefix = "reportFilter";

bool BeginsWith(const std::string& text, const char* prefix) {
  return UpperCase(text).rfind(UpperCase(prefix), 0) == 0;
}

std::string RowName(const char* prefix, int index) { return Format("%s%.3d", {TVarRec(prefix), TVarRec(index)}); }

// The first report-server filter of the companion and its index; -1 when none.
int FirstServerFilter(TFilterItems* companion, TvqReportServFilterItem*& server) {
  server = nullptr;
  for (int32_t i = 0; companion != nullptr && i < companion->Count(); ++i)
    if ((server = ObjectAs<TvqReportServFilterItem>(companion->FilterItem(i))) != nullptr) return i;
  return -1;
}

bool OneServerChosen(TvqReportServFilterItem* server) {
  return server != nullptr && server->GetSelectedItems()->Count() == 1;
}

const TTypeInfo* RowType(const char* name) {
  // Kept for the process: property records point at them.
  static std::vector<std::unique_ptr<TTypeInfo>> types;
  for (const auto& t : types)
    if (t->Name == name) return t.get();
  types.push_back(std::make_unique<TTypeInfo>(MakeStringType(name, tkLString)));
  return types.back().get();
}

}  // namespace

// --- the row types

const TTypeInfo* TvqReportServerSelectProperty() { return RowType("TvqReportServerSelectProperty"); }
const TTypeInfo* TvqDictFilterSingleItemProperty() { return RowType("TvqDictFilterSingleItemProperty"); }
const TTypeInfo* TOLAPDictFilterItemProperty() { return RowType("TOLAPDictFilterItemProperty"); }
const TTypeInfo* TDateFilterItemProperty() { return RowType("TDateFilterItemProperty"); }
const TTypeInfo* TMiscSQLFilterItemProperty() { return RowType("TMiscSQLFilterItemProperty"); }
const TTypeInfo* TMiscFilterItemProperty() { return RowType("TMiscFilterItemProperty"); }
const TTypeInfo* TRangeIntFilterItemProperty() { return RowType("TRangeIntFilterItemProperty"); }
const TTypeInfo* TRangeFloatFilterItemProperty() { return RowType("TRangeFloatFilterItemProperty"); }
const TTypeInfo* TTimeFilterItemProperty() { return RowType("TTimeFilterItemProperty"); }
const TTypeInfo* TDateTimeFilterItemProperty() { return RowType("TDateTimeFilterItemProperty"); }
const TTypeInfo* TNewDictFilterItemProperty() { return RowType("TNewDictFilterItemProperty"); }

const TTypeInfo* FilterRowTypeFor(const TFilterItem* item) {
  if (item == nullptr) return nullptr;
  const std::pair<TClass, const TTypeInfo* (*)()> kinds[] = {
      {TvqReportServFilterItem::StaticClass(), &TvqReportServerSelectProperty},
      {TvqDictFilterSingleItem::StaticClass(), &TvqDictFilterSingleItemProperty},
      {TOLAPDictFilterItem::StaticClass(), &TOLAPDictFilterItemProperty},
      {TDateFilterItem::StaticClass(), &TDateFilterItemProperty},
      {TMiscSQLFilterItem::StaticClass(), &TMiscSQLFilterItemProperty},
      {TMiscFilterItem::StaticClass(), &TMiscFilterItemProperty},
      {TRangeIntFilterItem::StaticClass(), &TRangeIntFilterItemProperty},
      {TRangeFloatFilterItem::StaticClass(), &TRangeFloatFilterItemProperty},
      {TTimeFilterItem::StaticClass(), &TTimeFilterItemProperty},
      {TDateTimeFilterItem::StaticClass(), &TDateTimeFilterItemProperty},
      {TNewDictFilterItem::StaticClass(), &TNewDictFilterItemProperty},
  };
  for (const auto& [cls, type] : kinds)
    if (item->InheritsFrom(cls)) return type();
  return nullptr;
}

// --- the settings item

TOLAPReportFilterSettings::TOLAPReportFilterSettings() { Caption = std::string(CubeConstText(6505)); }

void TOLAPReportFilterSettings::SetArgs(const TArrayOfConst& args) {
  if (args.empty()) return;
  if (args[0].VType != vtObject)
    throw Exception(std::to_string(int(args[0].VType)) + " is illegal variant type for instance");
  items_ = ObjectAs<TFilterItems>(args[0].VObject());
  if (items_ == nullptr) return;
  TFilterItems* items = items_;
  if (items->CubeButton)
    AddAction("SwitchToCube", GetCubeConst(5117), [this, items] {
      items->CubeChosen = true;
      RequestClose(true);
    });
  if (items->ReceiptsButton)
    AddAction("Checks", GetCubeConst(5119), [this, items] {
      items->ReceiptsChosen = true;
      RequestClose(true);
    });
}

std::string TOLAPReportFilterSettings::GetCaptionsText() {
  std::string text = Format("[%s=%s]//%s", {TVarRec("Filtering"), TVarRec(Translate("Filtering")), TVarRec("")});
  if (items_ == nullptr) return text;
  const std::string hint = Translate("Use '-OldFiltersForm' command line switch to view old-style filters form");
  auto lines = [&](TFilterItems* items, const char* prefix) {
    for (int32_t i = 0; items != nullptr && i < items->Count(); ++i)
      text += "\r\n" + Format("%s=%s//%s",
                              {TVarRec(RowName(prefix, i)), TVarRec(items->FilterItem(i)->Caption()), TVarRec(hint)});
  };
  lines(items_->Companion, kCustomPrefix);
  lines(items_, kReportPrefix);
  return text;
}

uint8_t TOLAPReportFilterSettings::GetFormOptions() {
  return uint8_t((TSettingsItem::GetFormOptions() & ~(foOwnAliases | foDictionaryAliases)) | foOwnAliases);
}

bool TOLAPReportFilterSettings::CanApply() {
  if (items_ == nullptr || items_->Companion == nullptr) return false;
  TFilterItems* companion = items_->Companion;
  if (companion->Count() == 0) return true;
  for (int32_t i = 0; i < companion->Count(); ++i)
    if (OneServerChosen(ObjectAs<TvqReportServFilterItem>(companion->FilterItem(i)))) return true;
  return false;
}

bool TOLAPReportFilterSettings::IsPropertyEnabled(const std::string& name) {
  if (items_ == nullptr) return false;
  TFilterItems* companion = items_->Companion;
  if (companion == nullptr || companion->Count() == 0) return true;
  TvqReportServFilterItem* server = nullptr;
  const int index = FirstServerFilter(companion, server);
  if (index < 0) return false;
  return SameText(name, RowName(kCustomPrefix, index)) || OneServerChosen(server);
}

void TOLAPReportFilterSettings::EditProperty(const std::string& name, bool& allowEdit) {
  TSettingsItem::EditProperty(name, allowEdit);
  if (allowEdit) allowEdit = IsPropertyEnabled(name);
}

bool EditReportFilterSettings(TFilterItems& items, TUserDialogs& dialogs) {
  // The values live in the filter items: no settings file is read or written.
  TOLAPReportFilterSettings settings;
  settings.AfterConstruction();
  settings.SetArgs({TVarRec(static_cast<TObject*>(&items))});
  TSettingsFormModel model(settings, "", dialogs);
  return model.Dialogs().RunModal(&DefaultRunSettingsDialog, model);
}

// --- the rows

namespace {

// The rows keep no value of their own: the editors talk to the filter items.
void NoValue(const TObject*, const TPropInfo*, std::string& value) { value.clear(); }
void IgnoreValue(TObject*, const TPropInfo*, const std::string&) {}

class TOLAPReportFilterSettingsPropEnumerator : public TCustPropEnumerator {
 public:
  void Enumerate(TClass, TObject* instance, TStrings*, TPropList& list) override {
    auto* settings = ObjectAs<TOLAPReportFilterSettings>(instance);
    if (settings == nullptr || settings->FilterItems() == nullptr) return;
    auto rows = [&](TFilterItems* items, const char* prefix) {
      for (int32_t i = 0; items != nullptr && i < items->Count(); ++i)
        if (const TTypeInfo* type = FilterRowTypeFor(items->FilterItem(i)))
          AddProp(list, type, nullptr, reinterpret_cast<TPropThunk>(&IgnoreValue),
                  reinterpret_cast<TPropThunk>(&NoValue), RowName(prefix, i));
    };
    rows(settings->FilterItems()->Companion, kCustomPrefix);
    rows(settings->FilterItems(), kReportPrefix);
  }
};

}  // namespace

void RegisterOLAPReportFilterEnumerator() {
  UnregisterEnumerator<TOLAPReportFilterSettingsPropEnumerator>(TOLAPReportFilterSettings::StaticClass());
  RegisterEnumerator<TOLAPReportFilterSettingsPropEnumerator>(TOLAPReportFilterSettings::StaticClass());
}

// --- the proxy

TFilterItems* GetFilterItems(TvqPropertyEditor& editor) {
  if (editor.PropCount < 1) return nullptr;
  auto* settings = ObjectAs<TOLAPReportFilterSettings>(editor.GetComponent(0));
  return settings ? settings->FilterItems() : nullptr;
}

TFilterItem* GetFilterItem(TvqPropertyEditor& editor) {
  TFilterItems* items = GetFilterItems(editor);
  const TPropInfo* prop = editor.PropCount > 0 ? editor.GetPropInfo() : nullptr;
  if (items == nullptr || prop == nullptr) return nullptr;
  const std::string& name = prop->Name;
  TFilterItems* from = nullptr;
  if (BeginsWith(name, kCustomPrefix))
    from = items->Companion;
  else if (BeginsWith(name, kReportPrefix))
    from = items;
  int32_t index = -1;
  if (from == nullptr || name.size() <= 12 || !TryStrToInt(name.substr(12), index)) return nullptr;
  return index >= 0 && index < from->Count() ? from->FilterItem(index) : nullptr;
}

TReferentCollection* getCollection(TvqPropertyEditor& editor) {
  auto* dict = ObjectAs<TOLAPDictFilterItem>(GetFilterItem(editor));
  if (dict == nullptr) AssertFailed("TFilterItemsProxy.getCollection: illegal FilterItem received", __FILE__, __LINE__);
  std::string name;
  if (auto* bound = ObjectAs<tdVQ7CubeDim>(dict->Dim); bound != nullptr && !Trim(bound->FCollectionName).empty())
    name = Trim(bound->FCollectionName);
  else if (dict->Dim != nullptr)
    name = Trim(dict->Dim->FDimDictionary);
  return name.empty() ? nullptr : FindCollectionByName(name, true, false);
}

int32_t GetRefNo(TvqPropertyEditor& editor) {
  TReferentCollection* collection = getCollection(editor);
  return collection ? collection->GetRefID() : 0;
}

void getRefsValues(TvqPropertyEditor& editor, TStringList& list) {
  auto* dict = ObjectAs<TOLAPDictFilterItem>(GetFilterItem(editor));
  if (dict == nullptr) AssertFailed("TFilterItemsProxy.getRefsValues: illegal FilterItem received", __FILE__, __LINE__);
  dict->GetDictItems(list);
}

VQ_BEGIN_CLASS(TOLAPReportFilterSettings)
VQ_END_CLASS

}  // namespace vq
