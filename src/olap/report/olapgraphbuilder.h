// The printed reports of the pivot as the OLAP report uses them: the tree
// builder on a graphic report document behind the report's builder
// interface, with the report itself as the builder's host. The preview is
// the program's, through the report's dialogs (ShowReportDocument). GUI
// thread only.
#pragma once

#include <memory>

#include "olap/report/repbuildercommon.h"
#include "rtl/hook.h"

namespace vq {

class TGraphReport;
class TOlapReport;
class TOlapReportBuilder;
class TUserDialogs;

// Shows a printed document in the preview window, through dialogs (dialogs
// without windows show nothing).
void ShowReportDocument(TUserDialogs& dialogs, TGraphReport& document);

// The program's report as a builder's host: what both builders ask of the
// report. Base is the builder's host interface (IReportBuilderHost, or the
// SQL builder's, which adds its own questions).
template <class Base>
class TOlapReportHost : public Base {
 public:
  explicit TOlapReportHost(TOlapReport& report) : report_(report) {}

  tdCubeStruct& CubeStruct() override;
  bool UseSystemNames() override;
  std::string ReportTitle() override;
  std::string FilterText() override;
  int32_t FilterCount() override;
  void SetVersionNo(const std::string& version) override;
  std::string RepName() override;
  void SetRepName(const std::string& name) override;
  void SetReportData(const std::string& data, const std::string& webData) override;
  bool IsNewReport() override;
  void SetNewReport(bool) override {}
  bool HidesSaveButton() override { return false; }
  bool AskReportName(std::string& name) override;
  bool ReportNameInUse(const std::string& name) override;
  void ShowError(const std::string& message) override;
  void TakeEngineStructure() override;
  void StoreReport(bool ask) override;
  void SetDocumentFlag() override {}
  std::string CubeText(int32_t id, const std::string& text) override;
  std::string DictionaryExtension() override { return {}; }
  int32_t DictionaryCharset(bool) override { return 0; }
  std::string Translate(const std::string& text) override;
  bool EditFilterFields() override;
  void SetPaper(int32_t paperSize, bool landscape) override;
  std::string UserVariable() override;

 protected:
  TOlapReport& report_;
};

// The builder of the pivot (the report engine rtFR2) for a report.
std::unique_ptr<TOlapReportBuilder> MakeGraphReportBuilder(TOlapReport& report);
// Registers it for rtFR2 reports.
void RegisterGraphReportBuilder();

}  // namespace vq
