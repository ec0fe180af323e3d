#include "print/qt/graphmaket.h"

#include <mutex>

#include "core/system/tasks.h"
#include "print/graph/graphfuncs.h"
#include "print/pddb.h"
#include "print/pdvalues.h"
#include "print/qt/graphpreview.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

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
    if (field.find('.') == std::string::npos || !dataSet_.HasRefProperty(field)) return false;
    value = TGraphValue::Of(dataSet_.RefPropertyText(field));
    return true;
  }
  if (Eof()) {
    value = {};
    return true;
  }
  const VarType v = dataSet_.GetValue(index);
  switch (v.Type) {
    case TVarType::vtInteger:
    case TVarType::vtFrac:
    case TVarType::vtFloat:
      value = TGraphValue::Of(VarToFloat(v));
      break;
    case TVarType::vtNone:
      value = {};
      break;
    default:
      value = TGraphValue::Of(VarToText(v));
  }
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

std::unique_ptr<TGraphReport> PrepareGraphMaket(const std::string& maketName, const std::string& layoutText,
                                                TPDDataSource& source, int32_t copies) {
  auto report = std::make_unique<TGraphReport>();
  report->LoadFromText(layoutText);
  std::vector<std::unique_ptr<TPDGraphDataSet>> dataSets;
  for (int i = 0; i < source.GetDataSetCount(); ++i) {
    TPDDataSet* dataSet = source.GetDataSet(i);
    if (!dataSet) continue;
    dataSets.push_back(std::make_unique<TPDGraphDataSet>(*dataSet));
    report->RegisterDataSet(dataSet->Name(), dataSets.back().get());
    if (!dataSet->SystemName().empty()) report->RegisterDataSet(dataSet->SystemName(), dataSets.back().get());
  }
  report->OnGetValue = [&maketName, copies](const std::string& name, TGraphValue& value) {
    std::string answer;
    if (!GraphGetVariable(name, maketName, copies, answer)) return false;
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

}  // namespace vq
