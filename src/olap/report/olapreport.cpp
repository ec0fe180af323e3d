#include "olap/report/olapreport.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "core/system/servercalls.h"
#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubeconsts.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/olapcompstream.h"
#include "olap/filters/filterdialog.h"
#include "olap/filters/filteritems.h"
#include "olap/report/olaprepprm.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kChartParamsSize = 4096;

std::map<TGenerateReportType, TOlapReportBuilderFactory>& BuilderFactories() {
  static std::map<TGenerateReportType, TOlapReportBuilderFactory> factories;
  return factories;
}

std::vector<TOlapReport*>& ReportPool() {
  static std::vector<TOlapReport*> pool;
  return pool;
}

struct ProgramParams {
  bool Set = false;
  std::vector<std::string> Values;
};

ProgramParams& Params() {
  static ProgramParams params;
  return params;
}

// The process's own command line, past the program's name.
std::vector<std::string> OwnCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> params;
  std::string part;
  while (std::getline(in, part, '\0')) params.push_back(part);
  if (!params.empty()) params.erase(params.begin());
  return params;
}

bool OldFiltersFormRequested() {
  const std::vector<std::string>& values = OlapProgramParams();
  return std::any_of(values.begin(), values.end(),
                     [](const std::string& v) { return UpperCase(v).find("OLDFILTERSFORM") != std::string::npos; });
}

// text cut to size - 1 characters and zero-terminated in buffer.
void CopyCut(const std::string& text, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return;
  const size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string ProgramFolder() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path().string() : exe.parent_path().string();
}

// The callback record's entries.
bool IdleEntry(TOlapReport* self) { return self->Idle(); }
void MemberCaptionEntry(TOlapReport* self, const char* dimName, const char* key, char* buffer, int32_t size) {
  CopyCut(self->GetMemberCaption(dimName ? dimName : "", key ? key : ""), buffer, size);
}
void PrintReportEntry(TOlapReport* self, TStream* stream, bool rebuild, bool withReport, int32_t* result) {
  int32_t value = result ? *result : 0;
  self->PrintReport(stream, rebuild, withReport, value);
  if (result) *result = value;
}
void ExportDoneEntry(TOlapReport* self, const char* fileName) { self->ExportDone(fileName ? fileName : ""); }
void SelectExportFileNameEntry(TOlapReport* self, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return;
  std::string name(buffer, strnlen(buffer, size_t(size)));
  if (!self->SelectExportFileName(name)) return;
  const size_t n = std::min(name.size(), size_t(size));
  std::memcpy(buffer, name.data(), n);
  if (n < size_t(size)) buffer[n] = '\0';
}

}  // namespace

void RegisterOlapReportBuilder(TGenerateReportType type, TOlapReportBuilderFactory factory) {
  if (factory)
    BuilderFactories()[type] = std::move(factory);
  else
    BuilderFactories().erase(type);
}

const std::vector<std::string>& OlapProgramParams() {
  ProgramParams& p = Params();
  if (!p.Set) {
    p.Values = OwnCommandLine();
    p.Set = true;
  }
  return p.Values;
}

void SetOlapProgramParams(const std::vector<std::string>& params) {
  Params().Values = params;
  Params().Set = true;
}

const std::vector<TOlapReport*>& TOlapReport::Pool() { return ReportPool(); }

TOlapReportContext ProgramOlapReportContext(TUserDialogs& dialogs) {
  return {dialogs, ProgramServerCalls(), ProgramContext().Time()};
}

TOlapReport::TOlapReport(const TOlapReportContext& context, TComponent* owner) : TComponent(owner), context_(context) {
  LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
  ReportPool().push_back(this);
  // Removed again by the destructor, which a throwing constructor never runs.
  ScopeFail leavePool([this] { std::erase(ReportPool(), this); });
  repParams_ = std::make_unique<TOLAPRepParams>();
  filterFields_ = std::make_unique<TStringList>();
  cubeStruct_ = std::make_unique<tdCubeStruct>(DimClass(), FactClass());
  filteredValues_ = std::make_unique<TCubeDimValues>();
  filterItems_ = std::make_unique<TFilterItems>();
  companionFilterItems_ = std::make_unique<TFilterItems>();
  chartParams_ = std::make_unique<TOlapChartParams>();
  Clear();
  CheckCubeResult(CubeEntries().CreateCube(&cubeHandle_, static_cast<IOlapReportEvents*>(this)));
  callbacks_ = TOlapReportCallbacks{};
  callbacks_.IdleCallback = &IdleEntry;
  callbacks_.GetMemberCaptionCallback = &MemberCaptionEntry;
  callbacks_.PrintReport = &PrintReportEntry;
  callbacks_.ExportDoneCallback = &ExportDoneEntry;
  callbacks_.SelectExportFileNameCallback = &SelectExportFileNameEntry;
  callbacks_.Self = this;
  ScopeFail deleteCube([this] {
    if (CubeLibraryLoaded() && CubeEntries().DeleteCube) CubeEntries().DeleteCube(cubeHandle_);
  });
  CheckCubeResult(CubeEntries().SetCallbacks(&callbacks_));
}

TOlapReport::~TOlapReport() {
  if (destroying_) return;
  destroying_ = true;
  if (CubeLibraryLoaded() && CubeEntries().DeleteCube) {
    try {
      CheckCubeResult(CubeEntries().DeleteCube(cubeHandle_));
    } catch (const Exception&) {
      // A destructor cannot pass it on; the cube is the engine's to drop.
    }
  }
  std::erase(ReportPool(), this);
}

void TOlapReport::RecreateCubeStruct() { cubeStruct_ = std::make_unique<tdCubeStruct>(DimClass(), FactClass()); }

void TOlapReport::MakeCubeCurrent() { CheckCubeResult(CubeEntries().SetCubeIndex(cubeHandle_, 0)); }

// --- virtual operations

bool TOlapReport::SelectExportFileName(std::string& fileName) {
  std::string ext = fs::path(fileName).extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  TFileChoice choice;
  choice.Save = true;
  choice.Filter = "*." + ext + "|*." + ext;
  choice.DefaultExt = ext;
  choice.Start = fileName;
  const std::string chosen = Dialogs().ChooseFile(choice);
  if (chosen.empty()) return false;
  fileName = chosen;
  return true;
}

void TOlapReport::ExportDone(const std::string&) {}

void TOlapReport::BeforeBuild() {
  if (OnBeforeBuild) OnBeforeBuild(this);
}

void TOlapReport::SaveReportAs(TObject*) {
  std::string name = repParams_->FReportTitle;
  for (;;) {
    if (!Dialogs().AskText(GetCubeConst(sCubeSaveReport), GetCubeConst(sCubeReportName), name)) return;
    bool silent = false;
    if (!ReportNameExists(name, silent)) break;
    if (!silent) Dialogs().ShowMessage(TMessageKind::Error, GetCubeConst(sCubeReportNameInUse));
  }
  SyncFromCube();
  if (FFRData.empty()) {
    GetBuilder().CreateDefaultLayout();
    FFRData = GetBuilder().LayoutText();
  }
  SaveToFile(name + ".rep");
  GetBuilder().RestoreLayoutAfterSave();
  if (CubeEntries().RefreshReportList) CubeEntries().RefreshReportList();
}

bool TOlapReport::OpenReport(const std::string& fileName) {
  std::string name = fileName;
  if (name.empty()) {
    TFileChoice choice;
    choice.Filter = "Reports |*.rep";
    choice.DefaultExt = ".rep";
    choice.Start = ProgramFolder();
    name = Dialogs().ChooseFile(choice);
    if (name.empty()) return false;
  }
  LoadFromFile(name);
  return true;
}

TClass TOlapReport::DimClass() { return tdCubeDim::StaticClass(); }
TClass TOlapReport::FactClass() { return tdCubeFact::StaticClass(); }
bool TOlapReport::Idle() { return false; }
std::string TOlapReport::TranslateText(int32_t, const std::string& text) { return Translate(text); }
std::string TOlapReport::GetMemberCaption(const std::string&, const std::string& key) { return key; }

void TOlapReport::GetCubeData(TStream& stream) {
  MakeCubeCurrent();
  DefineCube();
  ApplyFilterItems();
  stream.SetSize(0);
  stream.Seek(0, soBeginning);
  CheckCubeResult(CubeEntries().GetCubeTree(&stream));
}

void TOlapReport::LoadCubeData() {}

bool TOlapReport::EditParams(bool withReport) {
  TRepParamsReport report;
  report.FilterFields = filterFields_.get();
  // The levels the pivot shows, so a fully expanded pivot offers its group bands.
  if (!ExecuteRepParams(withReport ? &report : nullptr, cubeStruct_->ShownLevels(daHorDim),
                        cubeStruct_->ShownLevels(daVertDim), Dialogs()))
    return false;
  repParams_->Assign(&OLAPRepParams());
  return true;
}

bool TOlapReport::AskReportName(std::string& name, bool saveAs) {
  return Dialogs().AskText(GetCubeConst(saveAs ? sCubeSaveReportAs : sCubeSaveReport), GetCubeConst(sCubeReportName),
                           name);
}

void TOlapReport::StoreReportText(TStream&, bool) {}

bool TOlapReport::ReportNameExists(const std::string&, bool&) { return false; }

void TOlapReport::GetReportList(TStringList& list) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::current_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.empty() || name.front() == '.') continue;
    if (SameText(entry.path().extension().string(), ".rep")) list.Add(name);
  }
}

void TOlapReport::LoadFromStream(TStream& stream) { ReadComponentFromStream(this, stream); }

bool TOlapReport::ExecuteFilters(bool apply) {
  cubeViewChosen_ = false;
  if (filterFields_->Count() == 0) return true;
  RebuildFilterItems();
  bool cubeChosen = false;
  if (!RunFilterDialog(cubeViewAllowed_, cubeChosen)) return false;
  cubeViewChosen_ = cubeChosen;
  if (apply) ApplyFilterItems();
  return true;
}

bool TOlapReport::RunFilterDialog(bool cubeButton, bool& cubeChosen) {
  TFilterDialogModel model(*filterItems_, companionFilterItems_.get(), cubeButton);
  // The values confirmed last time for this report; OK keeps the new ones there.
  model.LoadHistory(FilterHistory(), FRepName);
  model.Build();
  const bool ok = Dialogs().RunModal(&ShowFilterDialog, &model);
  cubeChosen = ok && model.CubeChosen();
  return ok;
}

void TOlapReport::RebuildFilterItems() {
  filterItems_->Clear();
  tdCubeDims* dims = cubeStruct_->Dims();
  for (int32_t i = 0; i < filterFields_->Count(); ++i) {
    const int index = dims->IndexOfName((*filterFields_)[i]);
    tdCubeDim* dim = index < 0 ? nullptr : dims->Dim(index);
    if (TClass cls = FilterItemClassFor(dim)) filterItems_->Add(TFilterItem::CreateForDim(cls, dim));
  }
}

void TOlapReport::ApplyFilterItems() {
  // Each kind sends its own filter (values, a date window, a range) and
  // knows which of its choices filter anything.
  for (int32_t i = 0; i < filterItems_->Count(); ++i)
    if (TFilterItem* item = filterItems_->FilterItem(i)) item->ApplyFilter();
}

bool TOlapReport::FilterSourceChanged() { return false; }
TClass TOlapReport::FilterItemsClass() { return TFilterItems::StaticClass(); }
void TOlapReport::ResolveParameter(const std::string& name, std::string& value) { value = name; }
bool TOlapReport::UseSystemNames() { return repParams_->FUseSystemNames; }

TClass TOlapReport::FilterItemClassFor(tdCubeDim* dim) {
  if (dim == nullptr) return nullptr;
  const tdOLAPFieldType type = dim->FFieldType;
  if (type == oftDate || dim->FDimModifier != dm_none) return TDateFilterItem::StaticClass();
  if (type == oftTime) return TTimeFilterItem::StaticClass();
  if (type == oftDateTime) return TDateTimeFilterItem::StaticClass();
  if (type == oftNone || type == oftString || type == oftWord) return nullptr;
  if (OldFiltersFormRequested()) return TRangeFilterItem::StaticClass();
  if (type == oftSmallint || type == oftInteger) return TRangeIntFilterItem::StaticClass();
  return TRangeFloatFilterItem::StaticClass();
}

void TOlapReport::Show(bool modal, bool applyFilters) {
  MakeCubeCurrent();
  modal_ = modal;
  OLAPRepParams().Assign(repParams_.get());
  if (applyFilters && !cubeViewChosen_ && !ExecuteFilters(false)) return;
  DefineCube();
  if (applyFilters) ApplyFilterItems();
  CheckCubeResult(CubeEntries().ShowForm(ShowMode, modal));
}

// --- operations

void TOlapReport::Clear() {
  MakeCubeCurrent();
  if (builder_) builder_->Clear();
  filterItems_->Clear();
  companionFilterItems_->Clear();
  modal_ = false;
  repParams_->SetDefaults();
  FRepName.clear();
  FFRData.clear();
  FFRWebData.clear();
}

void TOlapReport::SaveToStream(TStream& stream) {
  if (FNeedSaveFilters) PruneFilteredValues();
  GetBuilder().PrepareLayoutForSave();
  FFRData = GetBuilder().LayoutText();
  WriteComponentAsText(this, stream);
}

void TOlapReport::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

std::string TOlapReport::SaveToString() {
  TStringStream stream;
  SaveToStream(stream);
  return stream.DataString();
}

void TOlapReport::LoadReportFromStream(TStream& stream) {
  std::string backup;
  // Restoring a backup happens inside the handler below: it takes none of its own.
  if (!std::current_exception() && cubeStruct_->Facts()->Count() > 0) backup = SaveToString();
  cubeStruct_->Clear();
  filteredValues_->Clear();
  try {
    stream.Seek(0, soBeginning);
    LoadFromStream(stream);
    OLAPRepParams().Assign(repParams_.get());
    // A report without a printed layout yet gets its default one when it
    // is built; the builder keeps no document of an earlier report.
    if (!FFRData.empty())
      GetBuilder().SetLayoutText(FFRData);
    else if (HasBuilder())
      GetBuilder().Clear();
  } catch (const Exception& e) {
    LoadFromString(backup);
    Dialogs().ShowMessage(TMessageKind::Error,
                          Format(TranslateText(0, "Error reading report file: %s"), {TVarRec(e.Message())}));
  }
}

void TOlapReport::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadReportFromStream(file);
}

void TOlapReport::LoadFromString(const std::string& text) {
  if (text.empty()) {
    Clear();
    return;
  }
  TStringStream stream(text);
  LoadReportFromStream(stream);
}

void TOlapReport::SyncFromCube() {
  MakeCubeCurrent();
  CheckCubeResult(CubeEntries().SyncCubeStruct());
  if (CubeEntries().GetChartParams) {
    std::string text(kChartParamsSize + 1, '\0');
    CubeEntries().GetChartParams(text.data(), kChartParamsSize);
    text.resize(strnlen(text.data(), kChartParamsSize));
    chartParams_->LoadFromText(text);
  }
  if (builder_) builder_->CubeStructChanged();
}

void TOlapReport::PruneFilteredValues() {
  MakeCubeCurrent();
  filteredValues_->LoadFromCube(true);
  for (int i = filteredValues_->Count() - 1; i >= 0; --i) {
    const std::string& name = filteredValues_->Item(i)->FDimName;
    const int index = cubeStruct_->Dims()->IndexOfName(name);
    // A dimension the structure does not know is kept: nothing says it is a plain date.
    if (index < 0) continue;
    tdCubeDim* dim = cubeStruct_->Dims()->Dim(index);
    if ((dim->FFieldType == oftDateTime || dim->FFieldType == oftDate) && dim->FDimModifier == dm_none)
      filteredValues_->Delete(i);
  }
}

void TOlapReport::DefineCube() {
  CheckCubeResult(CubeEntries().DefineCubeStruct(cubeStruct_.get()));
  if (CubeEntries().SetChartParams) CubeEntries().SetChartParams(chartParams_->SaveToText().c_str());
  LoadCubeData();
  if (FNeedSaveFilters) filteredValues_->SaveToCube();
}

void TOlapReport::BuildReport(bool cubeViewAllowed) {
  OLAPRepParams().Assign(repParams_.get());
  cubeViewAllowed_ = cubeViewAllowed;
  cubeViewChosen_ = false;
  if (!ExecuteFilters(false)) return;
  if (cubeViewChosen_) {
    Show(false, true);
    return;
  }
  if (repParams_->FGenerateReportType != rtFR4) {
    TMemoryStream tree;
    GetCubeData(tree);
    if (tree.Size() == 0) {
      Dialogs().ShowMessage(TMessageKind::Error, TranslateText(0, "There is no data to show."));
      return;
    }
    tree.Seek(0, soBeginning);
    GetBuilder().LoadCubeTree(tree);
  }
  if (!FFRData.empty())
    GetBuilder().SetLayoutText(FFRData);
  else
    GetBuilder().CreateDefaultLayout();
  GetBuilder().ShowReport();
}

TOlapReportBuilder& TOlapReport::GetBuilder() {
  if (!builder_) {
    const TGenerateReportType type = repParams_->FGenerateReportType == rtFR4 ? rtFR4 : rtFR2;
    auto it = BuilderFactories().find(type);
    if (it == BuilderFactories().end() || !it->second)
      throw EOlapReportError(Format("No report builder for %s", {TVarRec(std::string(type == rtFR4 ? "FR4" : "FR2"))}));
    builder_ = it->second(*this);
    if (!builder_) throw EOlapReportError("The report builder was not made");
  }
  return *builder_;
}

void TOlapReport::PrintReport(TStream* stream, bool rebuild, bool withReport, int32_t& result) {
  SyncFromCube();
  PruneFilteredValues();
  BeforeBuild();
  for (int32_t i = 0; i < filterItems_->Count(); ++i) {
    TFilterItem* item = filterItems_->FilterItem(i);
    auto* dict = ObjectAs<TOLAPDictFilterItem>(item);
    TCubeDimValue* values = filteredValues_->FindByName(item->FFieldName);
    if (dict != nullptr && values != nullptr && values->GetValues() != nullptr)
      dict->SetSelectedItems(values->GetValues());
  }
  rebuild = rebuild || FRepName.empty() || FFRData.empty();
  modal_ = false;
  if (rebuild) {
    OLAPRepParams().Assign(repParams_.get());
    if (!EditParams(withReport)) return;
  }
  GetBuilder().Print(stream, rebuild, withReport, result);
}

// --- the engine's events

void TOlapReport::FormShow() {
  if (OnFormShow) OnFormShow(this);
}
void TOlapReport::Activate() {
  if (OnActivate) OnActivate(this);
}
void TOlapReport::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
void TOlapReport::FormCreate() {
  if (OnFormCreate) OnFormCreate(this);
}
void TOlapReport::FormDestroy() {
  if (OnFormDestroy) OnFormDestroy(this);
  // The cube window is the report's last user: closing it ends the report.
  if (!destroying_) delete this;
}
void TOlapReport::CloseQuery(bool& canClose) {
  if (OnCloseQuery) OnCloseQuery(this, canClose);
}
void TOlapReport::GetWinMaxInfo(void* info) {
  if (OnGetWinMaxInfo) OnGetWinMaxInfo(this, info);
}
void TOlapReport::FactValueDblClick() {
  if (OnFactValueDblClick) OnFactValueDblClick(this);
}
bool TOlapReport::OpenReportByName(const char* name) { return OpenReport(name ? name : ""); }

void TOlapReport::GetText(int32_t id, const char* defaultText, char* buffer, int32_t size) {
  std::string text = TranslateText(id, defaultText ? defaultText : "");
  if (text.empty()) text = GetCubeConst(id);
  CopyCut(text, buffer, size);
}

void TOlapReport::GetReportListToStream(TStream* stream) {
  if (stream == nullptr) return;
  TStringList list;
  GetReportList(list);
  std::string text;
  for (int32_t i = 0; i < list.Count(); ++i) text += list.Strings(i) + "\r\n";
  stream->WriteBuffer(text.data(), int64_t(text.size()));
}

// --- published parts

void TOlapReport::SetRepParams(TOLAPRepParams* value) { repParams_->Assign(value); }
void TOlapReport::SetFilterFields(TStringList* value) { filterFields_->Assign(value); }
void TOlapReport::SetCubeStruct(tdCubeStruct* value) { cubeStruct_->Assign(value); }
void TOlapReport::SetFilteredValues(TCubeDimValues* value) { filteredValues_->Assign(value); }
void TOlapReport::SetChartParams(TOlapChartParams* value) { chartParams_->Assign(value); }

VQ_BEGIN_CLASS(TOlapReport)
VQ_IMPLEMENTS(IOlapReportEvents);
VQ_PROP(VersionNo, &Self::FVersionNo, &Self::FVersionNo);
VQ_PROP(RepParams, &Self::GetRepParams, &Self::SetRepParams);
VQ_PROP(RepName, &Self::FRepName, &Self::FRepName);
VQ_PROP(FRData, &Self::FFRData, &Self::FFRData);
VQ_PROP(FRWebData, &Self::FFRWebData, &Self::FFRWebData);
VQ_PROP(FilterFields, &Self::GetFilterFields, &Self::SetFilterFields);
VQ_PROP(CubeStruct, &Self::GetCubeStruct, &Self::SetCubeStruct);
VQ_PROP(NeedSaveFilters, &Self::FNeedSaveFilters, &Self::FNeedSaveFilters);
VQ_PROP(FilteredValues, &Self::GetFilteredValues, &Self::SetFilteredValues);
VQ_PROP(ChartParams, &Self::GetChartParams, &Self::SetChartParams);
VQ_END_CLASS

}  // namespace vq
