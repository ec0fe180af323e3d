#include "olap/filters/filterpropeditors.h"

#include <cmath>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "core/values/longset.h"
#include "domain/olap/extbases.h"
#include "domain/staff/access.h"
#include "inspector/base/propreg.h"
#include "inspector/links/suitfilters.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/refcubedim.h"
#include "olap/filters/reffilteritems.h"
#include "olap/filters/reportfiltersettings.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "ui/editorhooks.h"

namespace vq {

tErrorDescr eReportServerNotWorking{
    .Code = 7028,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Reports viewing from another server is disabled in this version: connect to server '%s' (%s)"};

namespace {

// The row's filter item as T; the assertion text otherwise.
template <class T>
T* ItemAs(TvqPropertyEditor& editor, const char* failure) {
  T* item = ObjectAs<T>(GetFilterItem(editor));
  if (item == nullptr) AssertFailed(failure, __FILE__, __LINE__);
  return item;
}

double DatePartOf(double value) { return std::trunc(value); }
double TimePartOf(double value) { return std::fabs(value - std::trunc(value)); }

// A date's day with a time's hour, minute, second and millisecond.
TDateTime JoinDateTime(double date, double time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(TDateTime(date), year, month, day);
  DecodeTime(TDateTime(time), hour, minute, second, msec);
  return EncodeDateTime(year, month, day, hour, minute, second, msec);
}

}  // namespace

std::pair<TDateTime, TDateTime>& RememberedFilterDates() {
  static std::pair<TDateTime, TDateTime> dates{TDateTime(0), TDateTime(0)};
  return dates;
}

// --- one member

void TvqDictFilterSingleItemEditor::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TRefProperty::SetPropEntry(index, instance, propInfo);
  if (index != 0) return;
  ItemAs<TOLAPDictFilterItem>(*this, "TvqDictFilterSingleItemEditor.GetDomainDataClass: illegal FilterItem received");
  const std::vector<int32_t> permitted = PermittedIdents();
  if (permitted.size() == 1) {
    Choose(permitted[0]);
    OnlyMemberChosen();
  }
}

std::vector<int32_t> TvqDictFilterSingleItemEditor::PermittedIdents() {
  TStringList values;
  getRefsValues(*this, values);
  std::vector<int32_t> idents;
  for (int i = 0; i < values.Count(); ++i) idents.push_back(ObjectIdent(values.Objects(i)));
  return idents;
}

bool TvqDictFilterSingleItemEditor::GetAttribute(int attribute) {
  if (attribute == paReadOnly && PermittedIdents().size() == 1) return true;
  return TRefProperty::GetAttribute(attribute);
}

int32_t TvqDictFilterSingleItemEditor::GetRefName() { return GetRefNo(*this); }

int32_t TvqDictFilterSingleItemEditor::GetValueAt(int) {
  auto* dict =
      ItemAs<TOLAPDictFilterItem>(*this, "TvqDictFilterSingleItemEditor.GetValue: illegal FilterItem received");
  TStringList* selected = dict->GetSelectedItems();
  return selected->Count() > 0 ? ObjectIdent(selected->Objects(0)) : 0;
}

void TvqDictFilterSingleItemEditor::Choose(int32_t ident) {
  auto* dict =
      ItemAs<TOLAPDictFilterItem>(*this, "TvqDictFilterSingleItemEditor.SetValue: illegal FilterItem received");
  auto* dim = ObjectAs<tdVQ7CubeDim>(dict->Dim);
  TReferentCollection* collection = FindCollectionByName(dim ? Trim(dim->FCollectionName) : std::string(), true, true);
  TReferentItem* item = ident != 0 ? FindItem(collection, ident, false) : nullptr;
  dict->GetSelectedItems()->Clear();
  if (item != nullptr) dict->GetSelectedItems()->AddObject(item->GetName(), IdentObject(item->GetIdent()));
}

void TvqDictFilterSingleItemEditor::SetRefValue(int32_t value) { Choose(value); }

bool TvqDictFilterSingleItemEditor::SuitableItem(const TSuitableItemInfo& info) {
  if (!TRefProperty::SuitableItem(info)) return false;
  const std::vector<int32_t> permitted = PermittedIdents();
  return std::find(permitted.begin(), permitted.end(), info.Item->GetIdent()) != permitted.end();
}

// --- the report server

bool TvqReportServerEditor::ChosenIsWorkingServer(std::string& name, std::string& networkName) {
  const int32_t ident = GetValueAt(0);
  auto* server = ident != 0 ? ObjectAs<TVQReportServer>(FindItemByRefNo(kReportServersRefNo, ident, false)) : nullptr;
  if (server == nullptr) return false;
  name = server->GetName();
  networkName = server->FNetworkName.Value();
  return SameText(networkName, RefServerName);
}

void TvqReportServerEditor::SetRefValue(int32_t value) {
  TvqDictFilterSingleItemEditor::SetRefValue(value);
  TFilterItems* items = GetFilterItems(*this);
  std::string name, networkName;
  const bool working = ChosenIsWorkingServer(name, networkName);
  if (items != nullptr) items->ServerData = false;
  if (GetValueAt(0) == 0) return;
  if (!working) ProcessErrorDescr(eReportServerNotWorking, {TVarRec(name), TVarRec(networkName)});
  if (items != nullptr) items->ServerData = items->OnFilterSourceChanged();
}

void TvqReportServerEditor::OnlyMemberChosen() {
  // Binding never raises: another server than the working one just stays unloaded.
  TFilterItems* items = GetFilterItems(*this);
  std::string name, networkName;
  if (items != nullptr && ChosenIsWorkingServer(name, networkName)) items->ServerData = items->OnFilterSourceChanged();
}

// --- several members

TOLAPDictFilterItemEditor::TOLAPDictFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TLongSetProperty(owner, count, parent) {}

TOLAPDictFilterItemEditor::~TOLAPDictFilterItemEditor() = default;

void TOLAPDictFilterItemEditor::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TLongSetProperty::SetPropEntry(index, instance, propInfo);
  if (index != 0) return;
  ItemAs<TOLAPDictFilterItem>(*this, "TOLAPDictFilterItemEditor.loadLongSets: illegal FilterItem received");
  set_.reset();
}

int32_t TOLAPDictFilterItemEditor::GetElementRefNo() {
  // Binding asks before the row's kind is checked.
  return ObjectAs<TOLAPDictFilterItem>(GetFilterItem(*this)) ? GetRefNo(*this) : 0;
}

int32_t TOLAPDictFilterItemEditor::GetItemBit(TReferentItem* item) {
  TReferentCollection* collection = item ? item->GetCollection() : nullptr;
  for (int32_t i = 0; collection != nullptr && i < collection->GetCount(); ++i)
    if (collection->Item(i) == item) return i;
  return -1;
}

TLongSet* TOLAPDictFilterItemEditor::GetLongSetAt(int index) {
  if (index != 0)
    AssertFailed("TOLAPDictFilterItemEditor.GetLongSetAt: only single item edit mode supported", __FILE__, __LINE__);
  if (set_) return set_.get();
  auto* dict =
      ItemAs<TOLAPDictFilterItem>(*this, "TOLAPDictFilterItemEditor.loadLongSets: illegal FilterItem received");
  TReferentCollection* collection = getCollection(*this);
  if (collection == nullptr) return nullptr;
  set_ = std::make_unique<TLongSetSized>(std::max<int32_t>(collection->GetCount(), 1));
  TStringList* selected = dict->GetSelectedItems();
  for (int i = 0; i < selected->Count(); ++i) {
    const int32_t ident = ObjectIdent(selected->Objects(i));
    TReferentItem* item = ident != 0 ? FindItem(collection, ident, false) : nullptr;
    // Members the collection no longer holds are dropped.
    if (const int32_t bit = item ? GetItemBit(item) : -1; bit >= 0) set_->SetBit(bit, true);
  }
  return set_.get();
}

bool TOLAPDictFilterItemEditor::LongSetSuitableItem(TReferentItem* item, bool) {
  TReferentCollection* collection = CollectionByRefNo(GetElementRefNo());
  if (collection == nullptr || item == nullptr || IsItemDeleted(item) || !ItemAllowedHook(item)) return false;
  if (auto* classifier = dynamic_cast<TClassifier*>(collection); classifier && item == classifier->GetRoot())
    return false;
  // The head office is no restaurant to report on.
  if (UpperCase(collection->GetNameText()) == "RESTAURANTS" && item->GetIdent() == 2) return false;
  return true;
}

void TOLAPDictFilterItemEditor::WriteSelection() {
  auto* dict =
      ItemAs<TOLAPDictFilterItem>(*this, "TOLAPDictFilterItemEditor.loadLongSets: illegal FilterItem received");
  TReferentCollection* collection = getCollection(*this);
  if (collection == nullptr || !set_) return;
  TStringList* selected = dict->GetSelectedItems();
  selected->Clear();
  for (int32_t i = 0; i < collection->GetCount() && i <= set_->GetMaxIndex(); ++i)
    if (set_->GetBit(i))
      if (TReferentItem* item = collection->Item(i))
        selected->AddObject(item->GetName(), IdentObject(item->GetIdent()));
}

void TOLAPDictFilterItemEditor::ValueChanged(TReferentItem* item, TLongSet* set) {
  TLongSetProperty::ValueChanged(item, set);
  if (set == set_.get()) WriteSelection();
}

void TOLAPDictFilterItemEditor::Edit(bool readOnly) {
  TLongSetProperty::Edit(readOnly);
  WriteSelection();
}

void TOLAPDictFilterItemEditor::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  for (const auto& [caption, item] : Elements()) {
    auto* row = new TOlapLongSetElementProperty(owner, PropCount, this, item, caption);
    for (int i = 0; i < PropCount; ++i) row->SetPropEntry(i, Entry(i).Instance, Entry(i).PropInfo);
    proc(row);
  }
}

TOlapLongSetElementProperty::TOlapLongSetElementProperty(TObject* owner, int count, TvqPropertyEditor* parent,
                                                         TReferentItem* element, std::string caption)
    : TLongSetElementProperty(owner, count, parent, element,
                              element ? std::to_string(element->GetItemCode()) + " " + caption : caption) {}

// --- dates

TDateFilterItemEditor::TDateFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TDatesRangeEditor(owner, count, parent) {
  Values().OnChange = [this](TDatesRangeValues&) {
    if (!loading_) Save();
  };
}

void TDateFilterItemEditor::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TDatesRangeEditor::SetPropEntry(index, instance, propInfo);
  if (index != 0) return;
  auto* item = ItemAs<TDateFilterItem>(*this, "TDateFilterItemEditor.loadRangeData: illegal FilterItem received");
  {
    loading_ = true;
    ScopeExit done([this] { loading_ = false; });
    Values().SetFromDate(item->FStartDate.Value());
    Values().SetTillDate(item->FEndDate.Value());
    const auto& [from, till] = RememberedFilterDates();
    if (from.Value() != 0) Values().SetFromDate(from.Value());
    if (till.Value() != 0) Values().SetTillDate(till.Value());
  }
  Save();
}

void TDateFilterItemEditor::Save() {
  auto* item = ItemAs<TDateFilterItem>(*this, "TDateFilterItemEditor.loadRangeData: illegal FilterItem received");
  item->FStartDate = TDateTime(Values().FromDate);
  item->FEndDate = TDateTime(Values().TillDate);
  RememberedFilterDates() = {item->FStartDate, item->FEndDate};
}

// --- times

bool TTimeFilterItemEditor::HasAttribute(int attribute) {
  return attribute == paSubProperties || TTimeEditor::HasAttribute(attribute);
}

void TTimeFilterItemEditor::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  for (const char* name : {"StartTime", "EndTime"}) {
    auto* e = new TvqTimeProperty(owner, 1, this);
    e->SetPropEntry(0, &TimeValue(), TTimeValue::StaticClass()->FindProperty(name));
    proc(e);
  }
}

void TTimeFilterItemEditor::LoadValue(TTimeValue& value) {
  auto* item = ItemAs<TTimeFilterItem>(*this, "TTimeFilterItemEditor.LoadRangeData: illegal FilterItem received");
  value.StartTime = item->FStartTime.Value();
  value.EndTime = item->FEndTime.Value();
}

void TTimeFilterItemEditor::StoreValue(TTimeValue& value) {
  auto* item = ItemAs<TTimeFilterItem>(*this, "TTimeFilterItemEditor.LoadRangeData: illegal FilterItem received");
  item->FStartTime = TDateTime(value.StartTime);
  item->FEndTime = TDateTime(value.EndTime);
}

// --- dates with times

TDateTimeFilterItemEditor::TDateTimeFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TDateTimeRangeEditor(owner, count, parent) {
  Values().OnChange = [this](TDateTimeRangeValues&) {
    if (!loading_) Save();
  };
}

void TDateTimeFilterItemEditor::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TDateTimeRangeEditor::SetPropEntry(index, instance, propInfo);
  if (index != 0) return;
  auto* item =
      ItemAs<TDateTimeFilterItem>(*this, "TDateTimeFilterItemEditor.LoadDateTimeData: illegal FilterItem received");
  loading_ = true;
  ScopeExit done([this] { loading_ = false; });
  const double start = item->FStartDateTime.Value(), end = item->FEndDateTime.Value();
  Values().SetStartDate(DatePartOf(start));
  Values().SetStartTime(TimePartOf(start));
  Values().SetEndDate(DatePartOf(end));
  Values().SetEndTime(TimePartOf(end));
}

void TDateTimeFilterItemEditor::Save() {
  auto* item =
      ItemAs<TDateTimeFilterItem>(*this, "TDateTimeFilterItemEditor.SaveDateTimeData: illegal FilterItem received");
  item->FStartDateTime = JoinDateTime(Values().StartDate, Values().StartTime);
  item->FEndDateTime = JoinDateTime(Values().EndDate, Values().EndTime);
}

// --- numbers

TRangeIntFilterItemEditor::TRangeIntFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TRangeIntEditor(owner, count, parent) {
  Values().OnChange = [this](TRangeIntValue&) {
    if (!loading_) Save();
  };
}

void TRangeIntFilterItemEditor::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TRangeIntEditor::SetPropEntry(index, instance, propInfo);
  if (index != 0) return;
  auto* item =
      ItemAs<TRangeIntFilterItem>(*this, "TRangeIntFilterItemEditor.loadRangeIntData: illegal FilterItem received");
  loading_ = true;
  ScopeExit done([this] { loading_ = false; });
  Values().SetStartValue(item->FStartValue);
  Values().SetEndValue(item->FEndValue);
}

void TRangeIntFilterItemEditor::Save() {
  auto* item =
      ItemAs<TRangeIntFilterItem>(*this, "TRangeIntFilterItemEditor.loadFloatData: illegal FilterItem received");
  item->FStartValue = Values().StartValue;
  item->FEndValue = Values().EndValue;
}

TRangeFloatFilterItemEditor::TRangeFloatFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TRangeFloatEditor(owner, count, parent) {
  Values().OnChange = [this](TRangeFloatValue&) {
    if (!loading_) Save();
  };
}

void TRangeFloatFilterItemEditor::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TRangeFloatEditor::SetPropEntry(index, instance, propInfo);
  if (index != 0) return;
  auto* item = ItemAs<TRangeFloatFilterItem>(
      *this, "TRangeFloatFilterItemEditor.loadRangeFloatData: illegal FilterItem received");
  loading_ = true;
  ScopeExit done([this] { loading_ = false; });
  Values().SetStartValue(item->FStartValue);
  Values().SetEndValue(item->FEndValue);
}

void TRangeFloatFilterItemEditor::Save() {
  auto* item =
      ItemAs<TRangeFloatFilterItem>(*this, "TRangeFloatFilterItemEditor.loadFloatData: illegal FilterItem received");
  item->FStartValue = Values().StartValue;
  item->FEndValue = Values().EndValue;
}

// --- texts

TMiscSQLFilterItemEditor::TMiscSQLFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TMiscSQLEditor(owner, count, parent) {
  Values().OnChange = [this](TStringValue&) {
    if (!loading_) Save();
  };
}

std::string* TMiscSQLFilterItemEditor::ValueOf(TFilterItem* item) {
  if (auto* sql = ObjectAs<TMiscSQLFilterItem>(item)) return &sql->FValue;
  // The one-value reference filter is edited as text too.
  if (auto* value = ObjectAs<TNewDictFilterItem>(item)) return &value->FValue;
  return nullptr;
}

void TMiscSQLFilterItemEditor::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TMiscSQLEditor::SetPropEntry(index, instance, propInfo);
  if (index != 0) return;
  std::string* value = ValueOf(GetFilterItem(*this));
  if (value == nullptr)
    AssertFailed("TMiscSQLFilterItemEditor.loadMiscSQLData: illegal FilterItem received", __FILE__, __LINE__);
  loading_ = true;
  ScopeExit done([this] { loading_ = false; });
  Values().SetStringValue(*value);
}

void TMiscSQLFilterItemEditor::Save() {
  std::string* value = ValueOf(GetFilterItem(*this));
  if (value == nullptr)
    AssertFailed("TMiscSQLFilterItemEditor.loadMiscSQLData: illegal FilterItem received", __FILE__, __LINE__);
  *value = Values().StringValue;
}

// --- values of the cube

std::vector<std::string> TMiscFilterItemEditor::GetSelected() {
  auto* item = ItemAs<TMiscFilterItem>(*this, "TMiscFilterItemEditor.internalGetValue: illegal FilterItem received");
  TStringList list;
  list.SetCommaText(item->FValue);
  std::vector<std::string> selected;
  for (int i = 0; i < list.Count(); ++i) selected.push_back(list.Strings(i));
  return selected;
}

void TMiscFilterItemEditor::SetSelected(const std::vector<std::string>& selected) {
  auto* item = ItemAs<TMiscFilterItem>(*this, "TMiscFilterItemEditor.loadMiscSQLData: illegal FilterItem received");
  TStringList list;
  for (const std::string& s : selected) list.Add(s);
  item->FValue = list.CommaText();
}

void TMiscFilterItemEditor::GetSelectValues(std::string& commaText) {
  commaText.clear();
  auto* item = ItemAs<TMiscFilterItem>(*this, "TMiscFilterItemEditor.internalGetValue: illegal FilterItem received");
  TFilterItems* items = GetFilterItems(*this);
  if (items == nullptr || !items->ServerData || item->Dim == nullptr) return;
  TCubeDimValues values;
  values.LoadFromCube(false);
  // A structure read from its text leaves a source name equal to the field
  // name unwritten.
  const std::string source = item->Dim->FSrcName.empty() ? item->Dim->FFieldName : item->Dim->FSrcName;
  if (TCubeDimValue* entry = values.FindByName(source); entry && entry->GetValues())
    commaText = entry->GetValues()->CommaText();
}

void TMiscFilterItemEditor::GetValueText(std::string& text) {
  TStringList list;
  for (const std::string& s : GetSelected()) list.Add(s);
  text = list.CommaText();
}

void TMiscFilterItemEditor::internalSetValue(const std::string& value) {
  if (!value.empty() && value.front() == ';') return TMultiStringsSelectProperty::internalSetValue(value);
  TStringList list;
  list.SetCommaText(value);
  std::vector<std::string> selected;
  for (int i = 0; i < list.Count(); ++i)
    if (const std::string one = Trim(list.Strings(i)); !one.empty()) selected.push_back(one);
  SetSelected(selected);
}

void TMiscFilterItemEditor::GetEditParams(std::vector<std::pair<std::string, std::string>>& params) {
  params.emplace_back("checkComboBox.emptySelectionText", Translate("Not filtered"));
}

// --- registration

void RegisterOLAPReportFilterEditors() {
  RegisterOLAPReportFilterEnumerator();
  static const bool once = [] {
    const TClass owner = TOLAPReportFilterSettings::StaticClass();
    const std::pair<const TTypeInfo*, TvqPropertyEditorClass> rows[] = {
        {TvqDictFilterSingleItemProperty(), TvqDictFilterSingleItemEditor::StaticEditorClass()},
        {TNewDictFilterItemProperty(), TMiscSQLFilterItemEditor::StaticEditorClass()},
        {TvqReportServerSelectProperty(), TvqReportServerEditor::StaticEditorClass()},
        {TOLAPDictFilterItemProperty(), TOLAPDictFilterItemEditor::StaticEditorClass()},
        {TDateFilterItemProperty(), TDateFilterItemEditor::StaticEditorClass()},
        {TTimeFilterItemProperty(), TTimeFilterItemEditor::StaticEditorClass()},
        {TDateTimeFilterItemProperty(), TDateTimeFilterItemEditor::StaticEditorClass()},
        {TRangeIntFilterItemProperty(), TRangeIntFilterItemEditor::StaticEditorClass()},
        {TRangeFloatFilterItemProperty(), TRangeFloatFilterItemEditor::StaticEditorClass()},
        {TMiscSQLFilterItemProperty(), TMiscSQLFilterItemEditor::StaticEditorClass()},
        {TMiscFilterItemProperty(), TMiscFilterItemEditor::StaticEditorClass()},
    };
    for (const auto& [type, editor] : rows) RegisterPropertyEditor(type, owner, "", editor);
    return true;
  }();
  (void)once;
}

}  // namespace vq
