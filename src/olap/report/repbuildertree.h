// The builder that prints the cube engine's own pivot: it lays out a list
// report on a graphic report document and prints it by hand, band by band,
// walking the pivot tree, answering the memos' values from the tree's nodes.
// The stored document may name fields by system names while the user sees
// captions. GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "olap/cube/cubedata.h"
#include "olap/report/repbuildercommon.h"
#include "print/graph/graphreport.h"

namespace vq {

// The number format of fact memos: two decimals, zeros hidden.
inline constexpr const char* kFactFormat = "%2.2n";

class TfrRepBuilder : public TfrCommonRepBuilder {
 public:
  explicit TfrRepBuilder(IReportBuilderHost& host);
  ~TfrRepBuilder() override;

  TGraphReport& Document() { return document_; }
  tdCubeData& CubeData() { return cubeData_; }
  // Shows the prepared document; set by the program (the preview window).
  std::function<void(TGraphReport&)> OnShow;
  // Opens the designer on the document; set by the program.
  std::function<void(TfrRepBuilder&)> OnDesign;

  // Prints the document over CubeData into its prepared pages.
  void PrintDocument();
  // The value as printed: month and weekday numbers as names, "Totals" translated.
  virtual std::string FormatValue(const std::string& fieldName, const std::string& value);
  // The memo's value by name, as the document's value event asks.
  bool GetValue(const std::string& name, TGraphValue& value);

  // --- the steps
  std::string GetReportData() override;
  std::string GetWebReportData() override { return {}; }
  bool GetModified() override { return modified_; }
  void SetModified(bool value) override { modified_ = value; }
  // The report's parameters keep the page's paper.
  void AfterSave(const std::string& name) override;
  void AddColumn(const std::string& text, int32_t kind, TColInfo& info) override;
  void AddPageHeader() override;
  void AddTableHeader() override;
  void AddTableBody() override;
  void AddTotalsBand() override;
  void AddPageFooter() override {}
  void AddGroupHeaders() override;
  void AddTotalsCaption() override;
  void AddFooters() override;
  void LoadReportData(const std::string& text) override;
  void ClearReport() override;
  void LoadCubeData(TStream& stream) override;
  void ShowReport() override;
  void AddReportTitle(bool rebuild) override;
  void PrepareSave() override;
  void NamesToCaptions() override;
  void CaptionsToNames() override;
  void PrepareReport() override;
  void Design() override;
  void BuildCrossReport() override;

  TGraphBand* TableHeaderBand = nullptr;
  TGraphBand* TableBodyBand = nullptr;
  TGraphBand* TotalsBand = nullptr;
  TGraphBand* CrossHeaderBand = nullptr;
  TGraphBand* CrossBand = nullptr;
  TGraphBand* CrossFooterBand = nullptr;
  bool RowColumns = false;
  int32_t HeaderLevel = -1;
  TCubeNode* CurrentNode = nullptr;

 private:
  TGraphPage& Page();
  TGraphMemo* NewMemo(int32_t x, int32_t y);
  TGraphMemo* NewFieldMemo(const std::string& text, int32_t x, int32_t kind, int32_t width = -1);
  TGraphBand* NewBand(const std::string& name, int32_t type);
  TGraphBand* NewCrossBand(const std::string& name, int32_t type, int32_t count);
  TGraphMemo* NewTotalMemo(const std::string& text, int32_t level, int32_t kind, int32_t x);
  // A copy of the memo in the cross totals column; raises without ColumnTotals.
  void CrossTotalCopy(const TGraphMemo& memo);
  int32_t CrossPos(int32_t index, int32_t type);
  bool CrossValue(const std::string& name, TGraphValue& value);
  void ShowBandByName(const std::string& name);
  void PrintSlice();
  void PrintGroupLevel(TCubeNode& node);
  void PrintDetailLevel(TCubeNode& node);
  void ConvertNames(bool toCaptions);
  std::string ConvertedName(const std::string& name, bool toCaptions);
  int RowIndex(const std::string& name);

  TGraphReport document_;
  tdCubeData cubeData_;
  bool modified_ = false;
  // The horizontal page of a cross report and the page count before it.
  int32_t crossPage_ = 1;
  int32_t pageBase_ = 0;
  // Name look-ups of the values, cached per document: the walk asks the
  // same few names for every cell.
  struct TNameRef {
    int Kind = 0;  // 0 none, 1 fact, 2 row
    int Index = -1;
  };
  std::map<std::string, TNameRef> names_;
  // Memo texts as written before they were shown as captions.
  std::map<const TGraphMemo*, std::string> remembered_;
};

}  // namespace vq
