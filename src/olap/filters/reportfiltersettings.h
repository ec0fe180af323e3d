// The report's filters in the settings form: one settings item whose rows
// are the filter items ("customFilter000" ... for the report-server filter
// of the companion collection, "reportFilter000" ... for the report's own),
// each row typed by the kind of its filter item so that the inspector edits
// it with that kind's editor. While a report server must be chosen, the
// other rows wait for it. The editors reach their filter item through the
// row: GetFilterItems, GetFilterItem and the dictionary look-ups below.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "inspector/settings/settingsitem.h"

namespace vq {

class TFilterItem;
class TFilterItems;
class TReferentCollection;
class TStringList;
class TvqPropertyEditor;
struct TTypeInfo;

class TOLAPReportFilterSettings : public TSettingsItem {
  VQ_OBJECT(TOLAPReportFilterSettings, TSettingsItem)

 public:
  // Caption: the cube text "Report filters", untranslated.
  TOLAPReportFilterSettings();

  // Args: 0 the filter collection (an object; not owned). Another kind of
  // argument raises "<kind> is illegal variant type for instance". Adds
  // "SwitchToCube" and "Checks" where the collection offers them.
  void SetArgs(const TArrayOfConst& args) override;
  TFilterItems* FilterItems() const { return items_; }

  // The rows' captions: the band "Filtering", then a caption per companion
  // item and per own item (its dimension's caption) with a hint.
  std::string GetCaptionsText();
  std::string GetAliasesText() override { return GetCaptionsText(); }
  // The own captions, never the dictionary's.
  uint8_t GetFormOptions() override;
  std::string GetDictionaryPrefix() override { return "configOLAPReportFilter"; }
  // OK needs exactly one chosen report server when a report-server filter exists.
  bool CanApply() override;
  // Until one report server is chosen only its row is enabled.
  void EditProperty(const std::string& name, bool& allowEdit) override;
  bool IsPropertyEnabled(const std::string& name);
  // The filter values live in the filter items, never in "user.ini".
  void StoreProperty(const std::string&, bool& store) override { store = false; }

 private:
  TFilterItems* items_ = nullptr;
};

// The report's filters edited in the settings form (TfmSettingsFormVQ)
// over a new settings item of items, asking through dialogs (the report's);
// true when the form was confirmed.
bool EditReportFilterSettings(TFilterItems& items, TUserDialogs& dialogs);

// The row type of a filter item's class (the first of the kinds that it
// is); null for a kind without a row.
const TTypeInfo* FilterRowTypeFor(const TFilterItem* item);
// The eleven row types, in the order they are matched.
const TTypeInfo* TvqReportServerSelectProperty();
const TTypeInfo* TvqDictFilterSingleItemProperty();
const TTypeInfo* TOLAPDictFilterItemProperty();
const TTypeInfo* TDateFilterItemProperty();
const TTypeInfo* TMiscSQLFilterItemProperty();
const TTypeInfo* TMiscFilterItemProperty();
const TTypeInfo* TRangeIntFilterItemProperty();
const TTypeInfo* TRangeFloatFilterItemProperty();
const TTypeInfo* TTimeFilterItemProperty();
const TTypeInfo* TDateTimeFilterItemProperty();
const TTypeInfo* TNewDictFilterItemProperty();

// Registers the rows' enumerator (idempotent).
void RegisterOLAPReportFilterEnumerator();
// Registers the enumerator and the eleven row editors (filterpropeditors.h)
// for the settings (idempotent); the manager's start-up calls it.
void RegisterOLAPReportFilterEditors();

// --- what an editor of a filter row reaches through its row

// The filter collection of the inspected settings item; null unless the
// editor inspects one and it is a TOLAPReportFilterSettings.
TFilterItems* GetFilterItems(TvqPropertyEditor& editor);
// The row's filter item: "customFilter<n>" in the companion,
// "reportFilter<n>" in the collection; null for other names or indexes.
TFilterItem* GetFilterItem(TvqPropertyEditor& editor);
// The reference collection of a dictionary row: by its dimension's
// CollectionName, else by its DimDictionary (waiting for the load).
// Other rows fail "TFilterItemsProxy.getCollection: illegal FilterItem received".
TReferentCollection* getCollection(TvqPropertyEditor& editor);
// That collection's fixed number; 0 without one.
int32_t GetRefNo(TvqPropertyEditor& editor);
// The row's permitted values: names with idents. Other rows fail
// "TFilterItemsProxy.getRefsValues: illegal FilterItem received".
void getRefsValues(TvqPropertyEditor& editor, TStringList& list);

}  // namespace vq
