#include "olap/report/olapgraphbuilder.h"

#include <QDialog>

#include "kernel/programcontext.h"
#include "olap/cube/cubeconsts.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filterfields.h"
#include "olap/filters/filteritems.h"
#include "olap/report/olapreport.h"
#include "olap/report/repbuildertree.h"
#include "rtl/streams.h"

namespace vq {

namespace {

// The report as its builder's host.
class TReportHost : public IReportBuilderHost {
 public:
  explicit TReportHost(TOlapReport& report) : report_(report) {}

  tdCubeStruct& CubeStruct() override { return *report_.GetCubeStruct(); }
  bool UseSystemNames() override { return report_.UseSystemNames(); }
  std::string ReportTitle() override { return report_.GetRepParams()->FReportTitle; }
  std::string FilterText() override { return report_.FilterItems() ? report_.FilterItems()->GetFilterText() : ""; }
  int32_t FilterCount() override { return report_.GetFilterFields() ? report_.GetFilterFields()->Count() : 0; }
  void SetVersionNo(const std::string& version) override { report_.FVersionNo = version; }
  std::string RepName() override { return report_.FRepName; }
  void SetRepName(const std::string& name) override { report_.FRepName = name; }
  void SetReportData(const std::string& data, const std::string& webData) override {
    report_.FFRData = data;
    report_.FFRWebData = webData;
  }
  bool IsNewReport() override { return report_.FRepName.empty(); }
  void SetNewReport(bool) override {}
  bool HidesSaveButton() override { return false; }
  bool AskReportName(std::string& name) override { return report_.AskReportName(name, true); }
  bool ReportNameInUse(const std::string& name) override {
    bool silent = false;
    return report_.ReportNameExists(name, silent);
  }
  void ShowError(const std::string& message) override { ProgramDialogs().ShowMessage(TMessageKind::Error, message); }
  void TakeEngineStructure() override { report_.SyncFromCube(); }
  void StoreReport(bool ask) override {
    TMemoryStream stream;
    report_.SaveToStream(stream);
    stream.Seek(0, soBeginning);
    report_.StoreReportText(stream, ask);
  }
  void SetDocumentFlag() override {}
  std::string CubeText(int32_t id, const std::string& text) override { return report_.TranslateText(id, text); }
  std::string DictionaryExtension() override { return {}; }
  int32_t DictionaryCharset(bool) override { return 0; }
  std::string Translate(const std::string& text) override { return report_.TranslateText(0, text); }
  bool EditFilterFields() override {
    TFilterFieldsModel model(*report_.GetCubeStruct(), *report_.GetFilterFields(),
                             [this](tdCubeDim* dim) { return report_.FilterItemClassFor(dim); });
    auto view = MakeFilterFieldsView(model);
    auto* dialog = qobject_cast<QDialog*>(view.get());
    return dialog && dialog->exec() == QDialog::Accepted;
  }

 private:
  TOlapReport& report_;
};

class TGraphOlapBuilder : public TOlapReportBuilder {
 public:
  explicit TGraphOlapBuilder(TOlapReport& report) : host_(report), builder_(host_) {
    builder_.OnShow = [](TGraphReport& document) { GraphReportPreviewHook(document); };
    builder_.OnDesign = [](TfrRepBuilder& builder) { GraphReportDesignHook(builder); };
  }
  void Clear() override { builder_.ClearReport(); }
  std::string LayoutText() override { return builder_.GetReportData(); }
  void SetLayoutText(const std::string& text) override { builder_.LoadReport(text); }
  void CreateDefaultLayout() override { builder_.Build(); }
  void PrepareLayoutForSave() override { builder_.CaptionsToNames(); }
  void RestoreLayoutAfterSave() override { builder_.NamesToCaptions(); }
  void LoadCubeTree(TStream& tree) override { builder_.LoadCubeData(tree); }
  void ShowReport() override { builder_.Preview(); }
  // withReport is the engine's design request.
  void Print(TStream* stream, bool rebuild, bool withReport, int32_t& result) override {
    bool outcome = result != 0;
    builder_.RunFromEngine(stream, rebuild, outcome, withReport);
    result = outcome ? 1 : 0;
  }
  void CubeStructChanged() override {}

 private:
  TReportHost host_;
  TfrRepBuilder builder_;
};

}  // namespace

std::unique_ptr<TOlapReportBuilder> MakeGraphReportBuilder(TOlapReport& report) {
  return std::make_unique<TGraphOlapBuilder>(report);
}

void RegisterGraphReportBuilder() { RegisterOlapReportBuilder(rtFR2, &MakeGraphReportBuilder); }

}  // namespace vq
