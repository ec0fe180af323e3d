#include "print/qt/graphmaket.h"

#include <mutex>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "domain/periphery/receipts.h"
#include "print/data/receiptds.h"
#include "print/data/vq7ds.h"
#include "print/docsql/docsqldataset.h"
#include "print/graph/graphfuncs.h"
#include "print/pddb.h"
#include "print/pdvalues.h"
#include "print/qt/graphpreview.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"
#include "rtl/varrec.h"

namespace vq {

tErrorDescr eMaketDataSourceFailed{.Code = 489,
                                   .Raise = 1,
                                   .NoLastError = 1,
                                   .Format = "The Document of the model '%s' has wrong datasource (%s): \"%s\"."};

namespace {

// The collection and ident of a link value "%d=%d"; none for another form.
std::optional<std::pair<int32_t, int64_t>> ParseLinkValue(const std::string& linkValue) {
  const size_t eq = linkValue.find('=');
  if (eq == std::string::npos) return std::nullopt;
  int32_t collection = 0;
  int64_t ident = 0;
  if (!TryStrToInt(linkValue.substr(0, eq), collection) || !TryStrToInt64(linkValue.substr(eq + 1), ident))
    return std::nullopt;
  return std::make_pair(collection, ident);
}

// The text of "field.path" through the field's "_Ident" companion at the
// dataset's current record; none without a companion naming a collection.
std::optional<std::string> IdentPathText(TPDDataSet& dataSet, const std::string& fieldPath) {
  const size_t dot = fieldPath.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == fieldPath.size()) return std::nullopt;
  const int index = dataSet.FieldIndex(fieldPath.substr(0, dot) + "_Ident");
  if (index < 0) return std::nullopt;
  const auto link = ParseLinkValue(VarToText(dataSet.GetValue(index)));
  if (!link || link->first == 0) return std::nullopt;
  return RefPropertyTextHook(link->first, link->second, fieldPath.substr(dot + 1));
}

// One graphic print at a time, across tasks.
TTaskLock& GraphPrintLock() {
  static TTaskLock lock;
  return lock;
}

}  // namespace

// The dataset's own cursor stops on its last record; the walk needs a position past it.
void TPDGraphDataSet::First() {
  position_ = 0;
  dataSet_.First();
}
void TPDGraphDataSet::Next() {
  ++position_;
  if (position_ < dataSet_.GetRecCount()) dataSet_.SetRecNo(position_);
}
void TPDGraphDataSet::Prior() {
  if (position_ > 0) --position_;
  dataSet_.SetRecNo(position_);
}
bool TPDGraphDataSet::Eof() { return position_ >= dataSet_.GetRecCount(); }

bool TPDGraphDataSet::FieldValue(const std::string& field, TGraphValue& value) {
  const int index = dataSet_.FieldIndex(field);
  if (index < 0) {
    if (field.find('.') == std::string::npos) return false;
    if (!Eof())
      if (auto text = IdentPathText(dataSet_, field)) {
        value = TGraphValue::Of(*text);
        return true;
      }
    if (!dataSet_.HasRefProperty(field)) return false;
    value = TGraphValue::Of(dataSet_.RefPropertyText(field));
    return true;
  }
  if (Eof()) {
    value = {};
    return true;
  }
  const VarType v = dataSet_.GetValue(index);
  switch (v.Type) {
    case TPDVarType::vtInteger:
    case TPDVarType::vtFrac:
    case TPDVarType::vtFloat:
      value = TGraphValue::Of(VarToFloat(v));
      break;
    case TPDVarType::vtNone:
      value = {};
      break;
    default:
      value = TGraphValue::Of(VarToText(v));
  }
  return true;
}

bool GraphGetVariable(const std::string& name, const std::string& linkValue, const std::string& maketName,
                      int32_t copies, std::string& answer) {
  if (GraphGetVariable(name, maketName, copies, answer)) return true;
  const auto link = ParseLinkValue(linkValue);
  if (!link || link->first == 0) return false;
  // Dataset, link field, then the path.
  const size_t first = name.find('.');
  const size_t second = first == std::string::npos ? first : name.find('.', first + 1);
  if (second == std::string::npos) return false;
  answer = RefPropertyTextHook(link->first, link->second, name.substr(second + 1));
  return true;
}

bool GraphGetVariable(const std::string& name, const std::string& maketName, int32_t copies, std::string& answer) {
  const bool restaurantName =
      SameText(name, "RestaurantAddr") || SameText(name, "RestaurantName") || SameText(name, "RestaurantCode");
  if (restaurantName) {
    const auto restaurant = GraphMaketRestaurantHook();
    if (SameText(name, "RestaurantCode"))
      answer = std::to_string(restaurant ? restaurant->Code : 0);
    else if (SameText(name, "RestaurantName"))
      answer = restaurant ? restaurant->Name : "";
    else
      answer = restaurant ? restaurant->Address : "";
    return true;
  }
  if (SameText(name, "MaketName")) {
    answer = maketName;
    return true;
  }
  if (SameText(name, "PrintCopies")) {
    answer = std::to_string(copies);
    return true;
  }
  if (name.size() > 6 && SameText(name.substr(0, 6), "Class.")) {
    const std::string className = name.substr(6);
    answer = GetClass(className) ? className : name;
    return true;
  }
  return false;
}

void RegisterSourceDataSets(TGraphReport& report, TPDDataSource& source,
                            std::vector<std::unique_ptr<TPDGraphDataSet>>& owned) {
  for (int i = 0; i < source.GetDataSetCount(); ++i) {
    TPDDataSet* dataSet = source.GetDataSet(i);
    if (!dataSet) continue;
    owned.push_back(std::make_unique<TPDGraphDataSet>(*dataSet));
    report.RegisterDataSet(dataSet->Name(), owned.back().get());
    if (!dataSet->SystemName().empty()) report.RegisterDataSet(dataSet->SystemName(), owned.back().get());
  }
}

std::unique_ptr<TGraphReport> PrepareGraphMaket(const std::string& maketName, const std::string& layoutText,
                                                TPDDataSource& source, int32_t copies) {
  auto report = std::make_unique<TGraphReport>();
  report->LoadFromText(layoutText);
  std::vector<std::unique_ptr<TPDGraphDataSet>> dataSets;
  RegisterSourceDataSets(*report, source, dataSets);
  // The layout's SQL objects read this print's data.
  if (!DocSQLDataSets(*report).empty()) PrepareDocSQLDataSets(*report, source.SaveToString(2));
  report->OnGetValue = [&maketName, copies, &dataSets](const std::string& name, TGraphValue& value) {
    // "Dataset.Field.Path": the link value is the field's "_Ident" companion.
    std::string linkValue;
    const size_t dot = name.find('.');
    const size_t second = dot == std::string::npos ? dot : name.find('.', dot + 1);
    if (second != std::string::npos)
      for (auto& graphDataSet : dataSets)
        if (graphDataSet->DataSet().MatchesName(name.substr(0, dot)) && !graphDataSet->Eof()) {
          TPDDataSet& dataSet = graphDataSet->DataSet();
          const int index = dataSet.FieldIndex(name.substr(dot + 1, second - dot - 1) + "_Ident");
          if (index >= 0) linkValue = VarToText(dataSet.GetValue(index));
          break;
        }
    std::string answer;
    if (!GraphGetVariable(name, linkValue, maketName, copies, answer)) return false;
    value = TGraphValue::Of(answer);
    return true;
  };
  {
    // The reference functions answer only while this layout runs.
    std::optional<TReportDataScope> referenceData;
    if (auto callbacks = ReportDataCallbacksHook(maketName)) referenceData.emplace(std::move(*callbacks));
    report->PrepareReport();
  }
  report->OnGetValue = nullptr;
  report->ClearDataSets();
  return report;
}

void PrintGraphMaket(const std::string& maketName, const std::string& layoutText, TPDDataSource& source,
                     int32_t copies) {
  std::lock_guard lock(GraphPrintLock());
  auto report = PrepareGraphMaket(maketName, layoutText, source, copies);
  ShowGraphPreview(*report);
}

std::unique_ptr<TPDDataSource> CreatvAdavoDataSource(int32_t maketIdent, const std::string& dataText) {
  TMaket* maket = nullptr;
  std::string className;
  try {
    maket = ObjectAs<TMaket>(FindItemByRefNo(kMaketsRefNo, maketIdent, true));
    if (!maket) throw Exception(Format("Item %d is not a layout", {maketIdent}));
    TVQ7Document* document = maket->GetDocumentItem();
    if (!document) throw Exception("The layout has no document");
    className = document->FDataSourceName;
    RegisterPDDataClasses();
    RegisterReceiptDataSources();
    TClass cls = FindClass(className);
    if (!cls->InheritsFrom(TPDDataSource::StaticClass()) || !cls->CanCreateOwned())
      throw Exception("Class " + className + " is not a data source");
    std::unique_ptr<TPDDataSource> source(static_cast<TPDDataSource*>(cls->CreateOwned(nullptr)));
    if (auto* own = ObjectAs<Tvq7PDDataSource>(source.get())) own->Document = document->GetIdent();
    source->LoadFromString(dataText, 2);
    source->Prepare();
    return source;
  } catch (const Exception& e) {
    ProcessErrorDescr(eMaketDataSourceFailed, {TVarRec(maket ? maket->GetName() : std::to_string(maketIdent)),
                                               TVarRec(className), TVarRec(e.Message())});
  }
  return nullptr;
}

void PrintGraphMaket(int32_t maketIdent, const std::string& dataText, int32_t copies) {
  auto* maket = ObjectAs<TMaket>(FindItemByRefNo(kMaketsRefNo, maketIdent, true));
  if (!maket || !maket->GetMaketFlag(mfGraphMaket)) return;
  std::lock_guard lock(GraphPrintLock());
  const std::string layoutText = maket->GetMaketText();
  const std::unique_ptr<TPDDataSource> source = CreatvAdavoDataSource(maketIdent, dataText);
  auto report = PrepareGraphMaket(maket->GetName(), layoutText, *source, copies);
  ShowGraphPreview(*report);
}

}  // namespace vq
