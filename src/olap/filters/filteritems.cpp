#include "olap/filters/filteritems.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "core/text/localize.h"
#include "olap/cube/cubeconsts.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubemodel.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// "%s - %s" of the two bounds, in the user's language.
std::string Span(const std::string& from, const std::string& to) {
  return Format(Translate("%s - %s"), {TVarRec(from), TVarRec(to)});
}

}  // namespace

std::unique_ptr<TFilterItem> TFilterItem::CreateForDim(TClass cls, tdCubeDim* dim) {
  std::unique_ptr<TObject> made = cls ? cls->Create() : nullptr;
  auto* item = ObjectAs<TFilterItem>(made.get());
  if (item == nullptr) throw Exception("TFilterItem.CreateForDim: not a filter item class");
  made.release();
  std::unique_ptr<TFilterItem> owned(item);
  if (dim != nullptr) {
    owned->FFieldName = dim->FFieldName;
    owned->Dim = dim;
  }
  return owned;
}

void TFilterItem::Assign(TPersistent* source) {
  auto* from = ObjectAs<TFilterItem>(source);
  if (from == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  for (const TPropInfo* p : from->ClassType()->Properties()) {
    const TPropInfo* own = ClassType()->FindProperty(p->Name);
    if (own == nullptr || !p->HasGetter()) continue;
    if (p->Kind == tkClass) {
      auto* to = ObjectAs<TPersistent>(GetObjectProp(this, own));
      auto* value = ObjectAs<TPersistent>(GetObjectProp(from, p));
      if (to == nullptr || value == nullptr) continue;
      try {
        to->Assign(value);
      } catch (const EConvertError&) {
      }
      continue;
    }
    if (!own->HasSetter() || own->Kind != p->Kind) continue;
    switch (FamilyOfKind(p->Kind)) {
      case TValueFamily::Ordinal:
        SetInt64Prop(this, own, GetInt64Prop(from, p));
        break;
      case TValueFamily::Float:
        SetFloatProp(this, own, GetFloatProp(from, p));
        break;
      case TValueFamily::String:
        SetStrProp(this, own, GetStrProp(from, p));
        break;
      default:
        break;
    }
  }
}

std::string TFilterItem::Caption() const { return Dim ? Dim->FCaption : FFieldName; }

TDateFilterItem::TDateFilterItem() {
  FEndDate = Date();
  FStartDate = FEndDate - 1;
}

// The two days the builder recognises and replaces by the real bounds.
void TDateFilterItem::SetPlaceholders() {
  FStartDate = TDateTime(-2.0);
  FEndDate = TDateTime(-1.0);
}

std::string TDateFilterItem::GetDescription() {
  return Caption() + ": " + Span(DateToStr(FStartDate), DateToStr(FEndDate));
}

void TDateFilterItem::Clear() { FStartDate = FEndDate = Date(); }

void TDateFilterItem::PutStartDate(TDateTime value) {
  FStartDate = value;
  if (FStartDate.Value() > FEndDate.Value()) FEndDate = FStartDate;
}

void TDateFilterItem::PutEndDate(TDateTime value) {
  FEndDate = value;
  if (FEndDate.Value() < FStartDate.Value()) FStartDate = FEndDate;
}

std::string TTimeFilterItem::GetDescription() {
  return Caption() + ": " + Span(TimeToStr(FStartTime), TimeToStr(FEndTime));
}

TDateTimeFilterItem::TDateTimeFilterItem() { Clear(); }

void TDateTimeFilterItem::Clear() {
  FEndDateTime = Now();
  FStartDateTime = FEndDateTime - 1;
}

std::string TDateTimeFilterItem::GetDescription() {
  return Caption() + ": " + Span(DateTimeToStr(FStartDateTime), DateTimeToStr(FEndDateTime));
}

std::string TRangeIntFilterItem::GetDescription() {
  return Caption() + ": " + std::to_string(FStartValue) + " - " + std::to_string(FEndValue);
}

std::string TRangeFloatFilterItem::GetDescription() {
  return Caption() + ": " + FloatToStr(FStartValue) + " - " + FloatToStr(FEndValue);
}

std::string TRangeFilterItem::GetDescription() { return Caption() + ": " + Span(FStartValue, FEndValue); }

// --- the engine's filters

namespace {

int32_t SendDateFilter(const std::string& field, double from, double to) {
  return CubeEntries().SetDateFilter(field.c_str(), from, to);
}

int32_t SendRangeFilter(const std::string& field, double from, double to) {
  return CubeEntries().SetRangeFilter(field.c_str(), from, to);
}

double NumberOr0(const std::string& text) {
  double value = 0;
  return TryStrToFloat(Trim(text), value) ? value : 0;
}

}  // namespace

// The window is whole days: a time left in either date is cut off.
void TDateFilterItem::ApplyFilter() {
  CheckCubeResult(SendDateFilter(FFieldName, std::floor(FStartDate.Value()), std::floor(FEndDate.Value())));
}

void TTimeFilterItem::ApplyFilter() {
  CheckCubeResult(SendDateFilter(FFieldName, FStartTime.Value(), FEndTime.Value()));
}

void TDateTimeFilterItem::ApplyFilter() {
  CheckCubeResult(SendDateFilter(FFieldName, FStartDateTime.Value(), FEndDateTime.Value()));
}

void TRangeIntFilterItem::ApplyFilter() {
  CheckCubeResult(SendRangeFilter(FFieldName, double(FStartValue), double(FEndValue)));
}

void TRangeFloatFilterItem::ApplyFilter() { CheckCubeResult(SendRangeFilter(FFieldName, FStartValue, FEndValue)); }

bool TRangeFilterItem::Bounds(double& from, double& to) const {
  from = NumberOr0(FStartValue);
  to = NumberOr0(FEndValue);
  if (from == 0 && to == 0) return false;
  if (to == 0) to = 2147483647.0;
  return true;
}

void TRangeFilterItem::ApplyFilter() {
  double from = 0, to = 0;
  if (Bounds(from, to)) CheckCubeResult(SendRangeFilter(FFieldName, from, to));
}

void TMiscFilterItem::ApplyFilter() {
  if (FValue.empty()) return;
  TStringList one;
  one.Add(FValue);
  CheckCubeResult(SetCubeValuesFilter(FFieldName, one));
}

void TMiscSQLFilterItem::Values(TStringList& list) const { list.SetCommaText(FValue); }

void TMiscSQLFilterItem::ApplyFilter() {
  TStringList values;
  Values(values);
  CheckCubeResult(SetCubeValuesFilter(FFieldName, values));
}

std::string SelectionText(const TStringList* list) {
  if (list == nullptr || list->Count() == 0) return {};
  if (list->Count() >= 6) return std::to_string(list->Count()) + " " + GetCubeConst(6513);
  std::string text;
  for (int i = 0; i < list->Count(); ++i) text += (i ? ", " : "") + list->Strings(i);
  return text;
}

TOLAPDictFilterItem::TOLAPDictFilterItem() : selected_(std::make_unique<TStringList>()) {}
TOLAPDictFilterItem::~TOLAPDictFilterItem() = default;
void TOLAPDictFilterItem::SetSelectedItems(TStringList* value) { selected_->Assign(value); }

void TOLAPDictFilterItem::ApplyFilter() {
  if (selected_->Count() == 0) return;
  TStringList listed;
  GetDictItems(listed);
  // A choice that holds every listed member filters nothing. Compared by
  // ident, not by count: a stale entry must not stand in for a missing one.
  std::set<int32_t> chosen;
  for (int i = 0; i < selected_->Count(); ++i) chosen.insert(ObjectIdent(selected_->Objects(i)));
  bool all = listed.Count() > 0;
  for (int i = 0; all && i < listed.Count(); ++i) all = chosen.count(ObjectIdent(listed.Objects(i))) > 0;
  if (!all) CheckCubeResult(SetCubeValuesFilter(FFieldName, *selected_));
}

void TOLAPDictFilterItem::ReadFilter(TCubeDimValues* values) {
  TCubeDimValue* entry = values ? values->FindByName(FFieldName) : nullptr;
  currentValues_ = entry ? entry->GetValues() : nullptr;
}

std::string TOLAPDictFilterItem::GetDescription() {
  return Caption() + ": " + SelectionText(currentValues_ ? currentValues_ : selected_.get());
}

void TOLAPDictFilterItem::Clear() { selected_->Clear(); }

void TOLAPDictFilterItem::SetPlaceholders() {
  for (int i = 0; i < selected_->Count(); ++i) selected_->Put(i, "[" + FFieldName + "]");
}

void TNewDictFilterItem::ApplyFilter() {
  if (FValue.empty()) return;
  TStringList one;
  one.Add(FValue);
  CheckCubeResult(SetCubeValuesFilter(FFieldName, one));
}

void TNewDictFilterItem::ReadBack() {
  TStringList lines;
  GetCubeValuesFilter(FFieldName, lines);
  FValue = lines.Count() > 0 ? lines.Strings(0) : std::string();
}

// --- containers and the collection

TFilterCont::~TFilterCont() = default;

std::string TFilterCont::GetItemClass() const { return item_ ? item_->ClassName() : std::string(); }

void TFilterCont::SetItemClass(const std::string& name) {
  item_.reset();
  TClass cls = GetClass(name);
  if (cls == nullptr || !cls->InheritsFrom(TFilterItem::StaticClass()))
    throw Exception("TFilterCont.SetItemClass: can not find filter item type");
  item_ = TFilterItem::CreateForDim(cls, nullptr);
}

TFilterItems::TFilterItems() : TCollection(TFilterCont::StaticClass()) {}

TFilterItem* TFilterItems::Add(std::unique_ptr<TFilterItem> item) {
  auto* cont = static_cast<TFilterCont*>(TCollection::Add());
  cont->SetItem(std::move(item));
  return cont->GetItem();
}

TFilterItem* TFilterItems::FilterItem(int32_t index) const {
  return static_cast<TFilterCont*>(Items(index))->GetItem();
}

TFilterItem* TFilterItems::FindByFieldName(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (TFilterItem* item = FilterItem(i); item && SameText(item->FFieldName, name)) return item;
  return nullptr;
}

void TFilterItems::Assign(TPersistent* source) {
  auto* from = ObjectAs<TFilterItems>(source);
  if (from == nullptr) {
    TCollection::Assign(source);
    return;
  }
  const int32_t n = std::min(Count(), from->Count());
  for (int32_t i = 0; i < n; ++i) {
    TFilterItem* value = from->FilterItem(i);
    TFilterItem* own = value ? FindByFieldName(value->FFieldName) : nullptr;
    if (own != nullptr && own->ClassType() == value->ClassType()) own->Assign(value);
  }
}

void TFilterItems::ClearAll() {
  for (int32_t i = 0; i < Count(); ++i)
    if (TFilterItem* item = FilterItem(i)) item->Clear();
}

std::string TFilterItems::GetFilterText() const {
  std::string text;
  for (int32_t i = 0; i < Count(); ++i) {
    TFilterItem* item = FilterItem(i);
    const std::string line = item ? item->GetDescription() : std::string();
    if (line.empty()) continue;
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

std::string TFilterItems::SaveToString() { return ContainedObjectText(this); }

std::string TFilterItems::TreeRequestText() const {
  TFilterItems copy;
  for (int32_t i = 0; i < Count(); ++i) {
    TFilterItem* item = FilterItem(i);
    if (item == nullptr) continue;
    const TClass kind = ObjectAs<TOLAPDictFilterItem>(item) ? TOLAPDictFilterItem::StaticClass() : item->ClassType();
    std::unique_ptr<TFilterItem> same = TFilterItem::CreateForDim(kind, nullptr);
    same->Assign(item);
    copy.Add(std::move(same));
  }
  return copy.SaveToString();
}

namespace {
bool filterItemsLoading = false;
}  // namespace

bool FilterItemsLoading() { return filterItemsLoading; }
TFilterItemsLoadingScope::TFilterItemsLoadingScope() : was_(filterItemsLoading) { filterItemsLoading = true; }
TFilterItemsLoadingScope::~TFilterItemsLoadingScope() { filterItemsLoading = was_; }

void TFilterItems::LoadFromString(const std::string& text, tdCubeStruct* structure) {
  const TFilterItemsLoadingScope loading;
  Clear();
  if (text.empty()) return;
  TCompCont container(this);
  LoadComponentFromString(&container, text, kLoadComponentFormsOnly, nullptr);
  for (int32_t i = 0; i < Count(); ++i) {
    TFilterItem* item = FilterItem(i);
    if (item == nullptr) throw Exception("TFilterItems.LoadFromStream: unknown filter item type");
    const int dim = structure ? structure->Dims()->IndexOfName(item->FFieldName) : -1;
    item->Dim = dim < 0 ? nullptr : structure->Dims()->Dim(dim);
  }
}

// --- the history

void TFilterHistoryItem::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty("Data", MethodOf<&TFilterHistoryItem::ReadData>(this),
                             MethodOf<&TFilterHistoryItem::WriteData>(this), true);
}

// A 32-bit length, then that many bytes.
void TFilterHistoryItem::ReadData(TStream& stream) {
  uint32_t size = 0;
  stream.ReadBuffer(&size, 4);
  if (int64_t(size) > stream.Size() - stream.Position()) throw EReadError("Filter history data beyond its stream");
  Data.assign(size, '\0');
  if (size > 0) stream.ReadBuffer(Data.data(), int64_t(size));
}

void TFilterHistoryItem::WriteData(TStream& stream) {
  const uint32_t size = uint32_t(Data.size());
  stream.WriteBuffer(&size, 4);
  if (size > 0) stream.WriteBuffer(Data.data(), int64_t(size));
}

TFilterHistory::TFilterHistory() : TCollection(TFilterHistoryItem::StaticClass()) {}

std::string& TFilterHistory::HistoryStreamFor(const std::string& reportName) {
  for (int i = 0; i < TCollection::Count(); ++i) {
    auto* item = static_cast<TFilterHistoryItem*>(Items(i));
    if (SameText(item->FReportName, reportName)) return item->Data;
  }
  auto* item = static_cast<TFilterHistoryItem*>(TCollection::Add());
  item->FReportName = reportName;
  return item->Data;
}

namespace {

// The container of "filters.dat". A collection property streams only its
// items, so the history's own UserName goes as the property path
// "Obj.UserName", which a reader resolves through Obj; files without it
// load with an empty name.
class THistoryCont : public TCompCont {
 public:
  explicit THistoryCont(TFilterHistory* history) : TCompCont(history), history_(history) {}
  void DefineProperties(TFiler& filer) override {
    TCompCont::DefineProperties(filer);
    filer.DefineProperty("Obj.UserName", MethodOf<&THistoryCont::ReadUserName>(this),
                         MethodOf<&THistoryCont::WriteUserName>(this), !history_->FUserName.empty());
  }

 private:
  void ReadUserName(TReader& reader) { history_->FUserName = reader.ReadString(); }
  void WriteUserName(TWriter& writer) { writer.WriteString(history_->FUserName); }
  TFilterHistory* history_;
};

}  // namespace

void TFilterHistory::ReadFromFile(const std::string& fileName) {
  Clear();
  FUserName.clear();
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return;
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  try {
    TStringStream stream(bytes);
    if (!SkipResourceHeader(stream)) throw EReadError("not a component resource");
    const std::string body = ReadRestOfStream(stream);
    THistoryCont container(this);
    LoadComponentFromString(&container, body, kLoadComponentFormsOnly, nullptr);
  } catch (const Exception&) {
    Clear();
    FUserName.clear();
  }
}

void TFilterHistory::WriteToFile(const std::string& fileName) {
  THistoryCont container(this);
  const std::string body = SaveComponentToString(&container, nullptr, true);
  // The class library's resource header: RCDATA by number, the upper-case
  // class name, the memory flags 0x1030, the data size.
  std::string header("\xFF\x0A\x00", 3);
  header += UpperCase(container.ClassName());
  header += '\0';
  header += std::string("\x30\x10", 2);
  const uint32_t size = uint32_t(body.size());
  header.append(reinterpret_cast<const char*>(&size), 4);
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out << header << body;
  out.close();  // a failed flush counts too
  if (!out) throw EWriteError("Can not write " + fileName);
}

namespace {

struct TProcessFilterHistory {
  TFilterHistory History;
  std::string FileName;  // empty while no history is started
};

TProcessFilterHistory& ProcessFilterHistory() {
  static TProcessFilterHistory process;
  return process;
}

}  // namespace

TFilterHistory& FilterHistory() { return ProcessFilterHistory().History; }

void StartFilterHistory(const std::string& folder) {
  TProcessFilterHistory& process = ProcessFilterHistory();
  process.FileName = (std::filesystem::path(folder) / "filters.dat").string();
  process.History.ReadFromFile(process.FileName);
}

void EndFilterHistory() {
  TProcessFilterHistory& process = ProcessFilterHistory();
  if (process.FileName.empty()) return;
  const std::string fileName = std::exchange(process.FileName, std::string());
  const ScopeExit empty([&] {
    process.History.Clear();
    process.History.FUserName.clear();
  });
  process.History.WriteToFile(fileName);
}

VQ_BEGIN_CLASS(TFilterItem)
VQ_PROP(FieldName, &Self::FFieldName, &Self::FFieldName);
VQ_END_CLASS
VQ_BEGIN_CLASS(TDateFilterItem)
VQ_PROP(StartDate, &Self::FStartDate, &Self::FStartDate);
VQ_PROP(EndDate, &Self::FEndDate, &Self::FEndDate);
VQ_PROP(StartParameter, &Self::FStartParameter, &Self::FStartParameter);
VQ_PROP(EndParameter, &Self::FEndParameter, &Self::FEndParameter);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTimeFilterItem)
VQ_PROP(StartTime, &Self::FStartTime, &Self::FStartTime);
VQ_PROP(EndTime, &Self::FEndTime, &Self::FEndTime);
VQ_PROP(StartParameter, &Self::FStartParameter, &Self::FStartParameter);
VQ_PROP(EndParameter, &Self::FEndParameter, &Self::FEndParameter);
VQ_END_CLASS
VQ_BEGIN_CLASS(TDateTimeFilterItem)
VQ_PROP(StartDateTime, &Self::FStartDateTime, &Self::FStartDateTime);
VQ_PROP(EndDateTime, &Self::FEndDateTime, &Self::FEndDateTime);
VQ_PROP(StartParameter, &Self::FStartParameter, &Self::FStartParameter);
VQ_PROP(EndParameter, &Self::FEndParameter, &Self::FEndParameter);
VQ_END_CLASS
VQ_BEGIN_CLASS(TRangeIntFilterItem)
VQ_PROP(StartValue, &Self::FStartValue, &Self::FStartValue);
VQ_PROP(EndValue, &Self::FEndValue, &Self::FEndValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TRangeFloatFilterItem)
VQ_PROP(StartValue, &Self::FStartValue, &Self::FStartValue);
VQ_PROP(EndValue, &Self::FEndValue, &Self::FEndValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TRangeFilterItem)
VQ_PROP(StartValue, &Self::FStartValue, &Self::FStartValue);
VQ_PROP(EndValue, &Self::FEndValue, &Self::FEndValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TMiscFilterItem)
VQ_PROP(Value, &Self::FValue, &Self::FValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TMiscSQLFilterItem)
VQ_PROP(Value, &Self::FValue, &Self::FValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TCheckBoxFilterItem)
VQ_PROP(Checked, &Self::FChecked, &Self::FChecked);
VQ_END_CLASS
VQ_BEGIN_CLASS(TOLAPDictFilterItem)
VQ_PROP(SelectedItems, &Self::GetSelectedItems, &Self::SetSelectedItems);
VQ_END_CLASS
VQ_BEGIN_CLASS(TOLAPDictFilterSingleItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TNewDictFilterItem)
VQ_PROP(Value, &Self::FValue, &Self::FValue);
VQ_END_CLASS
VQ_BEGIN_CLASS(TFilterCont)
VQ_PROP(ItemClass, &Self::GetItemClass, &Self::SetItemClass);
VQ_PROP(Item, &Self::GetItem, nullptr);
VQ_END_CLASS
VQ_BEGIN_CLASS(TFilterItems)
VQ_END_CLASS
VQ_BEGIN_CLASS(TFilterHistoryItem)
VQ_PROP(ReportName, &Self::FReportName, &Self::FReportName);
VQ_END_CLASS
VQ_BEGIN_CLASS(TFilterHistory)
VQ_PROP(UserName, &Self::FUserName, &Self::FUserName);
VQ_END_CLASS

namespace {

// Stored filters name these classes.
const bool kFilterClassesRegistered = [] {
  RegisterClasses({TDateFilterItem::StaticClass(), TRangeFilterItem::StaticClass(), TCheckBoxFilterItem::StaticClass(),
                   TFilterCont::StaticClass(), TFilterHistory::StaticClass(), TFilterHistoryItem::StaticClass(),
                   TMiscSQLFilterItem::StaticClass(), TMiscFilterItem::StaticClass(),
                   TRangeIntFilterItem::StaticClass(), TRangeFloatFilterItem::StaticClass(),
                   TTimeFilterItem::StaticClass(), TDateTimeFilterItem::StaticClass(),
                   TOLAPDictFilterItem::StaticClass(), TNewDictFilterItem::StaticClass()});
  return true;
}();

}  // namespace

}  // namespace vq
