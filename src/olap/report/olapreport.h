// The non-visual component behind every OLAP report: it owns one cube of the
// cube engine, the report's parameters, cube structure, filters and chart
// settings, saves and loads itself as a report text, and drives a report
// builder that turns the pivot into a printable report. Builders come from a
// factory per report engine that the printed reports register. The engine
// calls back through the event interface and the callback record. GUI
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "olap/cube/cubecallbacks.h"
#include "olap/report/olaprepglobs.h"
#include "rtl/classes.h"
#include "rtl/intf.h"

namespace vq {

class Clock;
class TCubeDimValues;
class TFilterItems;
class TOlapChartParams;
class TStream;
class TServerCalls;
class TStringList;
class TUserDialogs;
class tdCubeDim;
class tdCubeStruct;

// What the engine calls on the report that owns a cube.
class IOlapReportEvents : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{96B21A0B-AD55-4FF4-8472-00A631F98889}");
  virtual void FormShow() = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void FormCreate() = 0;
  // Frees the report unless it is being freed already.
  virtual void FormDestroy() = 0;
  virtual void CloseQuery(bool& canClose) = 0;
  virtual void GetWinMaxInfo(void* info) = 0;
  virtual void FactValueDblClick() = 0;
  virtual bool OpenReportByName(const char* name) = 0;
  virtual int32_t GetParentWindow() = 0;
  // Text Id (or Default translated), cut to Size - 1 characters, zero-terminated.
  virtual void GetText(int32_t id, const char* defaultText, char* buffer, int32_t size) = 0;
  // The report list as CR LF separated lines.
  virtual void GetReportListToStream(TStream* stream) = 0;

 protected:
  ~IOlapReportEvents() = default;
};

// A report engine (FastReport 2 or 4 layouts) as the report uses it.
class TOlapReportBuilder {
 public:
  virtual ~TOlapReportBuilder() = default;
  virtual void Clear() = 0;
  // The layout text (FRData).
  virtual std::string LayoutText() = 0;
  virtual void SetLayoutText(const std::string& text) = 0;
  virtual void CreateDefaultLayout() = 0;
  // Around saving a report: prepare the layout, and restore it afterwards.
  virtual void PrepareLayoutForSave() = 0;
  virtual void RestoreLayoutAfterSave() = 0;
  // Reads the cube tree to print (FastReport 2 layouts).
  virtual void LoadCubeTree(TStream& tree) = 0;
  // Shows the prepared report, which the user may not modify.
  virtual void ShowReport() = 0;
  // Prints into stream; result is the engine's.
  virtual void Print(TStream* stream, bool rebuild, bool withReport, int32_t& result) = 0;
  // Re-reads the cube structure after the engine changed it.
  virtual void CubeStructChanged() = 0;
};

using TOlapReportBuilderFactory = std::function<std::unique_ptr<TOlapReportBuilder>(TOlapReport& report)>;
// Registers the builder of a report engine; null removes it.
void RegisterOlapReportBuilder(TGenerateReportType type, TOlapReportBuilderFactory factory);

// The program's parameters as FilterItemClassFor reads them ("OldFiltersForm"
// in any case, anywhere in one); the process's own command line until set.
void SetOlapProgramParams(const std::vector<std::string>& params);
const std::vector<std::string>& OlapProgramParams();

VQ_DECLARE_EXCEPTION(EOlapReportError, Exception);

// The parts of its program a report talks to: the user, the servers and the
// clock. Given when the report is made; the report hands them on to the
// builders and windows it makes.
struct TOlapReportContext {
  TUserDialogs& Dialogs;
  TServerCalls& Calls;
  Clock& Time;
};
// The current program's server calls and clock with the dialogs of the row
// or window that makes the report.
TOlapReportContext ProgramOlapReportContext(TUserDialogs& dialogs);

class TOlapReport : public TComponent, public virtual IOlapReportEvents {
  VQ_OBJECT(TOlapReport, TComponent)

 public:
  using TCubeEvent = std::function<void(TObject* sender)>;

  // Loads the engine, joins the pool, makes the owned parts, clears, creates
  // the engine's cube with this report's events and hands it the callbacks;
  // engine errors raise.
  explicit TOlapReport(const TOlapReportContext& context, TComponent* owner = nullptr);
  // Deletes the cube once (while the engine is loaded) and leaves the pool.
  ~TOlapReport() override;

  // --- virtual operations, in the order descendants override them
  virtual bool SelectExportFileName(std::string& fileName);
  virtual void ExportDone(const std::string& fileName);
  virtual void BeforeBuild();
  virtual void SaveReportAs(TObject* sender);
  virtual bool OpenReport(const std::string& fileName);
  virtual TClass DimClass();
  virtual TClass FactClass();
  virtual bool Idle();
  virtual std::string TranslateText(int32_t id, const std::string& text);
  virtual std::string GetMemberCaption(const std::string& dimName, const std::string& key);
  virtual void GetCubeData(TStream& stream);
  // The cube's data into the engine; the base has none to load.
  virtual void LoadCubeData();
  virtual bool EditParams(bool withReport);
  virtual bool AskReportName(std::string& name, bool saveAs);
  virtual void StoreReportText(TStream& stream, bool asNew);
  virtual bool ReportNameExists(const std::string& name, bool& silent);
  virtual void GetReportList(TStringList& list);
  virtual void LoadFromStream(TStream& stream);
  virtual bool ExecuteFilters(bool apply);
  virtual bool FilterSourceChanged();
  virtual TClass FilterItemsClass();
  virtual void ResolveParameter(const std::string& name, std::string& value);
  virtual bool UseSystemNames();
  virtual TClass FilterItemClassFor(tdCubeDim* dim);
  virtual void Show(bool modal, bool applyFilters);

  // --- operations
  void Clear();
  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& fileName);
  std::string SaveToString();
  // Loads with recovery: a text that cannot be read restores the report as
  // it was and shows "Error reading report file: %s"; other errors pass.
  void LoadReportFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  // An empty text clears the report.
  void LoadFromString(const std::string& text);
  void SyncFromCube();
  void PruneFilteredValues();
  void DefineCube();
  // The filter items anew: one per name of FilterFields whose dimension the
  // structure has and FilterItemClassFor gives a kind, in that order.
  void RebuildFilterItems();
  void BuildReport(bool cubeViewAllowed);
  // The builder, made on first use for the report's engine and kept.
  TOlapReportBuilder& GetBuilder();
  bool HasBuilder() const { return builder_ != nullptr; }
  // Engine callback 3.
  void PrintReport(TStream* stream, bool rebuild, bool withReport, int32_t& result);

  // --- IOlapReportEvents
  void FormShow() override;
  void Activate() override;
  void Deactivate() override;
  void FormCreate() override;
  void FormDestroy() override;
  void CloseQuery(bool& canClose) override;
  void GetWinMaxInfo(void* info) override;
  void FactValueDblClick() override;
  bool OpenReportByName(const char* name) override;
  int32_t GetParentWindow() override { return 0; }
  void GetText(int32_t id, const char* defaultText, char* buffer, int32_t size) override;
  void GetReportListToStream(TStream* stream) override;

  // --- published state
  TOLAPRepParams* GetRepParams() const { return repParams_.get(); }
  void SetRepParams(TOLAPRepParams* value);
  TStringList* GetFilterFields() const { return filterFields_.get(); }
  void SetFilterFields(TStringList* value);
  tdCubeStruct* GetCubeStruct() const { return cubeStruct_.get(); }
  void SetCubeStruct(tdCubeStruct* value);
  TCubeDimValues* GetFilteredValues() const { return filteredValues_.get(); }
  void SetFilteredValues(TCubeDimValues* value);
  TOlapChartParams* GetChartParams() const { return chartParams_.get(); }
  void SetChartParams(TOlapChartParams* value);

  std::string FVersionNo, FRepName, FFRData, FFRWebData;
  bool FNeedSaveFilters = false;

  TCubeEvent OnActivate, OnDeactivate, OnFormShow, OnFormCreate, OnFormDestroy, OnFactValueDblClick, OnBeforeBuild,
      OnAbout;
  std::function<void(TObject* sender, bool& canClose)> OnCloseQuery;
  std::function<void(TObject* sender, void* info)> OnGetWinMaxInfo;

  int32_t CubeHandle() const { return cubeHandle_; }
  bool Modal() const { return modal_; }
  int32_t ShowMode = 1;
  bool UseEngine = true;
  TFilterItems* FilterItems() const { return filterItems_.get(); }
  TFilterItems* CompanionFilterItems() const { return companionFilterItems_.get(); }
  // The filter dialog of the last ExecuteFilters ended with the cube view chosen.
  bool CubeViewChosen() const { return cubeViewChosen_; }

  // Every report alive, in creation order.
  static const std::vector<TOlapReport*>& Pool();

  // The parts the report was given.
  const TOlapReportContext& Context() const { return context_; }
  TUserDialogs& Dialogs() const { return context_.Dialogs; }

 protected:
  // Makes the report's cube the engine's current one; raises on error.
  void MakeCubeCurrent();
  // A new empty structure of DimClass and FactClass: a descendant's
  // constructor calls it, since the base's constructor sees its own classes.
  void RecreateCubeStruct();
  // Hands the filter items' values to the engine.
  virtual void ApplyFilterItems();
  // Runs the filter dialog over FilterItems; true for OK.
  virtual bool RunFilterDialog(bool cubeButton, bool& cubeChosen);

 private:
  TOlapReportContext context_;
  std::unique_ptr<TOLAPRepParams> repParams_;
  std::unique_ptr<TStringList> filterFields_;
  std::unique_ptr<tdCubeStruct> cubeStruct_;
  std::unique_ptr<TCubeDimValues> filteredValues_;
  std::unique_ptr<TOlapChartParams> chartParams_;
  std::unique_ptr<TFilterItems> filterItems_, companionFilterItems_;
  std::unique_ptr<TOlapReportBuilder> builder_;
  TOlapReportCallbacks callbacks_;
  int32_t cubeHandle_ = 0;
  bool modal_ = false;
  bool destroying_ = false;
  bool cubeViewAllowed_ = false;
  bool cubeViewChosen_ = false;
};

}  // namespace vq
