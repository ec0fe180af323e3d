// The common base of the printed-report builders: it turns a cube structure
// and the working report parameters into ordered field lists and depths,
// drives a document's generation in a fixed order of steps that each
// builder fills in, and carries what the report asks of a builder (build,
// load, save, preview, design, the engine's print request). Headless: the
// report is reached through IReportBuilderHost. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "domain/olap/olapfields.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"

namespace vq {

class ICubeField;
class TGraphMemo;
class TStream;
class tdCubeField;
class tdCubeStruct;

// What a builder needs of one field of a list.
class TColInfo : public TObject {
  VQ_OBJECT(TColInfo, TObject)

 public:
  int32_t Width = 0;
  int32_t Charset = 0;
  tdCubeField* Field = nullptr;
  tdDimModifier DimModifier = dm_none;
};

// The report a builder works for.
class IReportBuilderHost {
 public:
  virtual ~IReportBuilderHost() = default;
  virtual tdCubeStruct& CubeStruct() = 0;
  virtual bool UseSystemNames() = 0;
  // The ReportTitle of the report's own parameters.
  virtual std::string ReportTitle() = 0;
  // The filter items' texts, one a line, and how many items there are.
  virtual std::string FilterText() = 0;
  virtual int32_t FilterCount() = 0;
  virtual void SetVersionNo(const std::string& version) = 0;
  virtual std::string RepName() = 0;
  virtual void SetRepName(const std::string& name) = 0;
  virtual void SetReportData(const std::string& data, const std::string& webData) = 0;
  // The mark of a report not saved yet.
  virtual bool IsNewReport() = 0;
  virtual void SetNewReport(bool value) = 0;
  virtual bool HidesSaveButton() = 0;
  // False when the user cancels.
  virtual bool AskReportName(std::string& name) = 0;
  virtual bool ReportNameInUse(const std::string& name) = 0;
  virtual void ShowError(const std::string& message) = 0;
  // The engine's current structure and chart settings back into the report.
  virtual void TakeEngineStructure() = 0;
  // Writes and stores the report.
  virtual void StoreReport(bool ask) = 0;
  // The report's flag that a document has been made.
  virtual void SetDocumentFlag() = 0;
  // A cube window text by number, translated.
  virtual std::string CubeText(int32_t id, const std::string& defaultText) = 0;
  // The active dictionary's extension (".ENG"); empty when none.
  virtual std::string DictionaryExtension() = 0;
  // The character set of the main or the alternative-language dictionary.
  virtual int32_t DictionaryCharset(bool alternative) = 0;
  // A text through the program's dictionary.
  virtual std::string Translate(const std::string& text) = 0;
  // The report's filter form (which dimensions it filters); true on OK.
  virtual bool EditFilterFields() { return false; }
  // The report's own parameters take a page's paper code and orientation.
  virtual void SetPaper(int32_t paperSize, bool landscape) = 0;
  // The report's answer for the documents' variable "User".
  virtual std::string UserVariable() { return {}; }
};

// Texts of the cube window by number.
inline constexpr int32_t kTextTotals = 371;
inline constexpr int32_t kTextNameInUse = 6007;
inline constexpr int32_t kTextGroup = 6504;
inline constexpr const char* kReportVersionNo = "1.0.2.34";
// Where the first band starts and the first column begins.
inline constexpr int32_t kFirstBandTop = 40;
inline constexpr int32_t kFirstColumnLeft = 40;

// A colour of the report parameters (blue in the high byte) as the
// document's RGB; a system colour or "no colour" gives fallback.
int32_t ReportColourToRgb(int32_t colour, int32_t fallback);
// The working parameters' font (size, name, styles, colour, character set)
// on a new memo.
void ApplyReportFont(TGraphMemo& memo);

class TfrCommonRepBuilder {
 public:
  explicit TfrCommonRepBuilder(IReportBuilderHost& host);
  virtual ~TfrCommonRepBuilder();

  // --- what the report calls
  bool FillLists(bool useNames);
  void Build();
  void LoadReport(const std::string& text);
  // The engine's request to print (or design) the current pivot.
  void RunFromEngine(TStream* data, bool rebuild, bool& result, bool design);
  // Saved is false when the user cancels the name.
  void SaveReport(std::string name, bool ask, bool& saved);
  void Preview();
  bool DesignReport();
  // "Report Title" and "Filter", ignoring case; false leaves value as it was.
  bool GetVariable(const std::string& name, std::string& value);
  // Kind 1 dimensions, 2 facts, 0 both; by FieldName, then Caption; null.
  ICubeField* FindField(const std::string& text, int32_t kind);
  std::string SystemName(const std::string& text, int32_t kind);
  bool HasTotal(const std::string& text);
  bool RowHasTotal(int32_t level);
  // Whether the pivot's columns end with its totals column.
  bool HasColumnTotals();

  // --- the builder's own steps
  virtual bool GetModifyPrepared() { return false; }
  virtual void SetModifyPrepared(bool) {}
  virtual std::string GetFileName() { return {}; }
  virtual bool GetModified() { return false; }
  virtual void SetFileName(const std::string&) {}
  virtual void SetModified(bool) {}
  virtual bool GetModalPreview() { return false; }
  virtual void SetModalPreview(bool) {}
  virtual std::string GetReportData() = 0;
  virtual std::string GetWebReportData() = 0;
  virtual void AfterSave(const std::string&) {}
  // Kind 2 a row dimension, 1 a fact.
  virtual void AddColumn(const std::string& text, int32_t kind, TColInfo& info) = 0;
  virtual void AddPageHeader() = 0;
  virtual void AddTableHeader() = 0;
  virtual void AddTableBody() = 0;
  virtual void AddTotalsBand() = 0;
  virtual void AddPageFooter() = 0;
  virtual void AddGroupHeaders() = 0;
  virtual void AddGroupFooters() {}
  virtual void AddTotalsCaption() = 0;
  virtual void AddFooters() = 0;
  virtual void LoadReportData(const std::string& text) = 0;
  virtual void ClearReport() = 0;
  virtual void LoadCubeData(TStream&) {}
  virtual void ShowReport() = 0;
  virtual void AddReportTitle(bool rebuild) = 0;
  virtual void PrepareSave() = 0;
  virtual void NamesToCaptions() = 0;
  virtual void CaptionsToNames() = 0;
  virtual void PrepareReport() = 0;
  virtual void Design() = 0;
  virtual void BuildCrossReport() {}
  virtual void LoadLanguage(const std::string&) {}
  virtual void ApplyLanguage();

  // --- state
  TStringList Rows, Facts, Outer, Columns;
  int32_t FactCount = 0;
  int32_t ColDepth = 0;
  bool UseReportFilters = false;
  int32_t RowDepth = 0;
  bool ColumnTotals = false;
  int32_t NextTop = 0;
  int32_t NextLeft = 0;
  bool CrossMode = false;
  std::string TotalsWord, GroupWord;

  IReportBuilderHost& Host() { return host_; }
  static TColInfo& InfoOf(const TStringList& list, int index);

 protected:
  void SetWords();

 private:
  void FreeInfos();
  IReportBuilderHost& host_;
};

}  // namespace vq
