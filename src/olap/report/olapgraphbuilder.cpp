#include "olap/report/olapgraphbuilder.h"

#include <QDialog>

#include <utility>

#include "kernel/programcontext.h"
#include "olap/cube/cubeconsts.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filterfields.h"
#include "olap/filters/filteritems.h"
#include "olap/report/cubedesignerform.h"
#include "olap/report/olaprepglobs.h"
#include "olap/report/olapreport.h"
#include "olap/report/repbuildersql.h"
#include "olap/report/repbuildertree.h"
#include "print/qt/graphpreview.h"
#include "rtl/streams.h"

namespace vq {

template <class Base>
tdCubeStruct& TOlapReportHost<Base>::CubeStruct() {
  return *report_.GetCubeStruct();
}
template <class Base>
bool TOlapReportHost<Base>::UseSystemNames() {
  return report_.UseSystemNames();
}
template <class Base>
std::string TOlapReportHost<Base>::ReportTitle() {
  return report_.GetRepParams()->FReportTitle;
}
template <class Base>
std::string TOlapReportHost<Base>::FilterText() {
  return report_.FilterItems() ? report_.FilterItems()->GetFilterText() : "";
}
template <class Base>
int32_t TOlapReportHost<Base>::FilterCount() {
  return report_.GetFilterFields() ? report_.GetFilterFields()->Count() : 0;
}
template <class Base>
void TOlapReportHost<Base>::SetVersionNo(const std::string& version) {
  report_.FVersionNo = version;
}
template <class Base>
std::string TOlapReportHost<Base>::RepName() {
  return report_.FRepName;
}
template <class Base>
void TOlapReportHost<Base>::SetRepName(const std::string& name) {
  report_.FRepName = name;
}
template <class Base>
void TOlapReportHost<Base>::SetReportData(const std::string& data, const std::string& webData) {
  report_.FFRData = data;
  report_.FFRWebData = webData;
}
template <class Base>
bool TOlapReportHost<Base>::IsNewReport() {
  return report_.FRepName.empty();
}
template <class Base>
bool TOlapReportHost<Base>::AskReportName(std::string& name) {
  return report_.AskReportName(name, true);
}
template <class Base>
bool TOlapReportHost<Base>::ReportNameInUse(const std::string& name) {
  bool silent = false;
  return report_.ReportNameExists(name, silent);
}
template <class Base>
void TOlapReportHost<Base>::ShowError(const std::string& message) {
  report_.Dialogs().ShowMessage(TMessageKind::Error, message);
}
template <class Base>
void TOlapReportHost<Base>::TakeEngineStructure() {
  report_.SyncFromCube();
}
template <class Base>
void TOlapReportHost<Base>::StoreReport(bool ask) {
  TMemoryStream stream;
  report_.SaveToStream(stream);
  stream.Seek(0, soBeginning);
  report_.StoreReportText(stream, ask);
}
template <class Base>
std::string TOlapReportHost<Base>::CubeText(int32_t id, const std::string& text) {
  return report_.TranslateText(id, text);
}
template <class Base>
std::string TOlapReportHost<Base>::UserVariable() {
  std::string value;
  report_.ResolveParameter("User", value);
  return value;
}
template <class Base>
std::string TOlapReportHost<Base>::Translate(const std::string& text) {
  return report_.TranslateText(0, text);
}
template <class Base>
bool TOlapReportHost<Base>::EditFilterFields() {
  TFilterFieldsModel model(*report_.GetCubeStruct(), *report_.GetFilterFields(),
                           [this](tdCubeDim* dim) { return report_.FilterItemClassFor(dim); });
  auto view = MakeFilterFieldsView(model);
  auto* dialog = qobject_cast<QDialog*>(view.get());
  return dialog && dialog->exec() == QDialog::Accepted;
}
template <class Base>
void TOlapReportHost<Base>::SetPaper(int32_t paperSize, bool landscape) {
  TOLAPRepParams& params = *report_.GetRepParams();
  params.FPaperSize = paperSize;
  params.FPgOr = landscape ? poLandscape : poPortrait;
}

void ShowReportDocument(TUserDialogs& dialogs, TGraphReport& document) {
  dialogs.RunModal(&ShowGraphPreview, std::as_const(document));
}

template class TOlapReportHost<IReportBuilderHost>;
template class TOlapReportHost<ISqlReportHost>;

namespace {

using TReportHost = TOlapReportHost<IReportBuilderHost>;

class TGraphOlapBuilder : public TOlapReportBuilder {
 public:
  explicit TGraphOlapBuilder(TOlapReport& report) : host_(report), builder_(host_) {
    TUserDialogs& dialogs = report.Dialogs();
    builder_.OnShow = [&dialogs](TGraphReport& document) { ShowReportDocument(dialogs, document); };
    builder_.OnDesign = [&dialogs](TfrRepBuilder& builder) { dialogs.RunModal(&RunCubeDesigner, builder, dialogs); };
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
