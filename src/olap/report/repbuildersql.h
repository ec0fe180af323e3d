// The builder of reports whose rows come from the reporting database: it
// lays a list report out on a graphic report document (group headers for
// the first row levels, a body with a column per remaining row level and
// per fact, group footers and a table footer with sums), generates the
// report's statement over the cube's view, has the reference server run it
// and prints the rows it answers through the dataset "ReportSource".
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "olap/report/repbuildercommon.h"
#include "print/graph/graphreport.h"

namespace vq {

class TFilterItems;
class TMemoryTable;
class TOlapReport;
class TOlapReportBuilder;
class TServerCalls;
class TVQ7dbSQL;
class Tvq7OlapCube;

// The fixed names of the document.
inline constexpr const char* kSqlReportPage = "TessaryData";
inline constexpr const char* kSqlDataSet = "ReportSource";
inline constexpr const char* kSqlBodyBand = "Table_Body";
// The wait of the web copy's query, in seconds.
inline constexpr int32_t kWebQueryTimeOut = 30;

// Where the report's statement runs ([REFEDIT] keys).
struct TSqlReportSettings {
  // On: the reporting server item of the connected server gives the
  // configuration and login; off: the logged-in user's role.
  bool ExecSQLRepOnServ = true;
  // The driver's connection text; empty: the configuration's own.
  std::string SQLServerLink;
  // The report server the program is connected to (collection 152).
  int32_t ServerIdent = 0;
};

// What the SQL builder needs of its report besides the common host.
class ISqlReportHost : public IReportBuilderHost {
 public:
  // The report belongs to the reference layer: only then has it data.
  virtual bool HasReportData() = 0;
  // The report's cube; raises when it is missing.
  virtual Tvq7OlapCube* ReportCube() = 0;
  virtual TFilterItems* ReportFilterItems() = 0;
  // The report's filter items made afresh from its filter fields.
  virtual void RemakeFilterItems() = 0;
  virtual TSqlReportSettings SqlSettings() = 0;
  // The stripe colour the report's own parameters keep (the working copy
  // leaves it out of Assign); 0 when they keep none.
  virtual int32_t StripeColour() { return 0; }
};

// Replaces every SELECT keyword of sql (a whole word in any case, outside
// quoted texts, quoted names and comments) by replacement.
std::string ReplaceSelectKeyword(const std::string& sql, const std::string& replacement);

class Tfr4RepBuilder : public TfrCommonRepBuilder {
 public:
  // The statements the server runs go through calls.
  Tfr4RepBuilder(ISqlReportHost& host, TServerCalls& calls);
  ~Tfr4RepBuilder() override;

  TGraphReport& Document() { return document_; }
  // Shows the prepared document; set by the program (the preview window).
  std::function<void(TGraphReport&)> OnShow;
  // Lets the user edit the document; none: design does nothing.
  std::function<void(Tfr4RepBuilder&)> OnDesign;

  // Empties the document and makes its report page with the fixed margins.
  void ResetReport();
  // The statement without running it: with date parameters the first date
  // filter item reads ":DateFrom" and ":DateTo" for the time of the call.
  std::string GetReportSQL(bool dateParameters);
  // The dataset takes the rows of GetData; true when there are rows.
  bool BindData(bool fetch);
  // The rows of the last run, run when nothing was or when the field names
  // changed; null for a report without data or a failed run.
  TMemoryTable* GetData(bool fetch, bool silent);
  // Field names of axis 1 (facts), 2 (rows) or 3 (columns); any other
  // raises "AxisFieldNames: unknown DimAxis".
  TStringList& AxisFieldNames(int32_t axis);
  std::vector<std::string> FillAxisFieldNames();
  bool AxisNamesChanged();
  // Generates SQLText and, with run, has the server run it (mode "0" with
  // fetch, "2" without). False on any error: shown, or kept in LastError
  // when silent.
  bool MakeSQL(bool fetch, bool run, bool silent);

  // --- the steps
  std::string GetFileName() override { return fileName_; }
  void SetFileName(const std::string& name) override { fileName_ = name; }
  std::string GetReportData() override;
  std::string GetWebReportData() override;
  void AddColumn(const std::string& text, int32_t kind, TColInfo& info) override;
  void AddPageHeader() override;
  void AddTableHeader() override;
  void AddTableBody() override;
  void AddTotalsBand() override {}
  void AddTotalsCaption() override {}
  void AddPageFooter() override;
  void AddGroupHeaders() override;
  void AddGroupFooters() override;
  void AddFooters() override;
  void LoadReportData(const std::string& text) override;
  void ClearReport() override { ResetReport(); }
  void ShowReport() override;
  void AddReportTitle(bool rebuild) override;
  void PrepareSave() override {}
  void NamesToCaptions() override {}
  void CaptionsToNames() override {}
  void PrepareReport() override;
  void Design() override;

  bool DataFetched = false;
  std::string SQLText;
  std::string LastError;
  int32_t ExtBaseConf = 0;
  TStringList RowNames, ColumnNames, FactNames;

 protected:
  // The driver of the reporting database for the report's connection (the
  // server's reporting item or the user's role), with its login set.
  virtual std::unique_ptr<TVQ7dbSQL> NewSQLDriver(int32_t& extBaseConf);
  // "RPCSQLExecDX" (text, mode) on the reference server.
  virtual TMemoryTable RunOnServer(const std::string& text, const std::string& mode);

 private:
  class TRowsDataSet;
  ISqlReportHost& SqlHost() { return sqlHost_; }
  TVQ7dbSQL& GetSQLDriver();
  std::vector<std::string> GenerateLines(const std::vector<std::string>& names);
  TGraphPage& Page();
  // The page's band of that name, made when there is none; another kind
  // of that name stops with "Ivalid band class found for band %s".
  TGraphBand* FindOrMakeBand(const std::string& name, int32_t kind);
  TGraphBand* BandNamed(const std::string& name);
  TGraphMemo* NewMemo(TGraphBand& band, const std::string& name);
  void AddTotalsRow(TGraphBand& band);
  // The level among the row names of the field between the text's first two
  // double quotes; -1 when none.
  int32_t MemoLevel(const TGraphMemo& memo);
  void FormatFact(TGraphMemo& memo);

  ISqlReportHost& sqlHost_;
  TServerCalls& calls_;
  TGraphReport document_;
  std::unique_ptr<TVQ7dbSQL> sqlDriver_;
  std::unique_ptr<TMemoryTable> data_;
  std::unique_ptr<TRowsDataSet> dataSet_;
  TStringList axisNames_;
  std::string fileName_;
  TGraphMemo* striped_ = nullptr;
};

// The program's report as the SQL builder's host; settings gives the
// [REFEDIT] keys, the connected report server comes from the program.
std::unique_ptr<ISqlReportHost> MakeSqlReportHost(TOlapReport& report, std::function<TSqlReportSettings()> settings);
// The builder of the report engine rtFR4 for a report of the program: the
// report is its host, its settings come from settings (read at each first
// use of a driver), the preview and the designer are the program's.
std::unique_ptr<TOlapReportBuilder> MakeSqlReportBuilder(TOlapReport& report,
                                                         std::function<TSqlReportSettings()> settings);
// Registers it for rtFR4 reports, previewed through ShowReportDocument.
void RegisterSqlReportBuilder(std::function<TSqlReportSettings()> settings);
// The SQL builder behind a report's builder; null for another engine's.
Tfr4RepBuilder* SqlReportBuilderOf(TOlapReportBuilder& builder);
// Makes the report's filter items anew, one per filter field whose
// dimension has a kind of filter.
void MakeReportFilterItems(TOlapReport& report);

}  // namespace vq
