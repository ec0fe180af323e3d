// The graphic layout editor: a layout item whose graphic flag is set opens
// as the text of its graphic document beside the data of its document (sample
// data of the document's data source, or what the server builds for a report
// source), with memo texts in the user's field names, the attributes picker
// for memos on data bands and a preview of the document over that data. On
// OK the text goes back into the item's "Maket" blob when it differs from
// what the item holds. TdmGraphMaket is the headless module, EditGraphMaket
// what the layout's "Maket" row opens. GUI thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "print/graph/graphreport.h"

namespace vq {

class TMaket;
class TPDDataSource;
class TPDDataTable;
class TPDGraphDataSet;
class TPDMaketTranslateManager;
class TPDReport;
class TUserDialogs;
struct TMaketOpening;

// One dataset of the document's data as the editor's tree shows it.
struct TGraphMaketDataNode {
  std::string Name, Caption;
  std::vector<std::string> Fields;
};

// A memo of the editor's text at a line: the dataset of the data band it
// lies on and the line of its text property (-1 when it has none).
struct TGraphMaketMemoAt {
  std::string DataSet;
  int ObjectLine = -1, TextLine = -1;
};

class TdmGraphMaket {
 public:
  // Prepares the document's data (486, 496, 485 and 489 raised, 499 logged),
  // reads the layout (an empty one becomes one empty page; a text that is no
  // graphic document raises EGraphReportError), registers the data for its
  // SQL objects and shows memo texts in display names. The attributes
  // picker and its editor window ask through dialogs.
  TdmGraphMaket(const TMaketOpening& opening, TUserDialogs& dialogs);
  ~TdmGraphMaket();
  TdmGraphMaket(const TdmGraphMaket&) = delete;
  TdmGraphMaket& operator=(const TdmGraphMaket&) = delete;

  const std::string& MaketName() const { return maketName_; }
  TUserDialogs& Dialogs() const { return dialogs_; }
  TPDDataSource& Source() { return *source_; }
  TPDReport& PDReport() { return *pdReport_; }
  // The document's datasets written out (what SQL objects read).
  const std::string& DataText() const { return dataText_; }
  std::vector<TGraphMaketDataNode> DataTree() const;

  // The editor's text: the document in display names.
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  bool Modified() const { return text_ != opened_; }
  // The text in system names, as it would be stored; raises
  // EGraphReportError for a text that is no graphic document.
  std::string SystemText() const;

  // The memo the line (from 0) lies in when it lies on a data band with a
  // dataset; none elsewhere.
  std::optional<TGraphMaketMemoAt> DataMemoAt(int line) const;
  // "[" + attribute + "]" in display names appended to that memo's text;
  // false (text unchanged) when that is "[]".
  bool AppendAttribute(const TGraphMaketMemoAt& memo, const std::string& attribute);
  // The attributes picker for the memo at the line; false when the line is
  // not on a data band's memo or nothing was picked.
  bool PickAttribute(int line);

  // Variables of the document: Dataset.Field.Path through the field's
  // "_Ident" companion ("63=12": Path of item 12 of collection 63); false
  // leaves the value as it was.
  bool ResolveVariable(const std::string& name, TGraphValue& value) const;
  // The current text run over the document's data into prepared pages.
  std::unique_ptr<TGraphReport> Preview();

 private:
  void PrepareData(const TMaketOpening& opening);
  void ConvertMemos(TGraphReport& report, bool toUser) const;
  void RegisterDataSets(TGraphReport& report, std::vector<std::unique_ptr<TPDGraphDataSet>>& owned);

  TUserDialogs& dialogs_;
  std::string maketName_;
  std::unique_ptr<TPDReport> pdReport_;
  std::unique_ptr<TPDDataSource> source_;
  std::shared_ptr<TPDMaketTranslateManager> translator_;
  std::vector<std::unique_ptr<TPDDataTable>> tables_;
  std::string dataText_;
  std::string opened_, text_;
};

class TfmGraphMaket;
// Shows the editor window modally; true for OK.
bool ShowGraphMaketEditor(TfmGraphMaket* form);
// Shows the preview of prepared pages.
void ShowGraphMaketPreview(const TGraphReport* report);

// Opens the editor on the layout and, on OK with a text that differs from
// what the item holds when read again, stores it (an edit of the item, or
// the caller's edit when one is open). A failed store cancels the edit,
// shows the error and answers false. True when the stored text changed.
// Asks through dialogs, those of the row that opens it.
bool EditGraphMaket(TMaket* maket, TUserDialogs& dialogs);
// Sets the hook the layout row opens graphic layouts with and registers the
// SQL object of graphic documents; at start-up.
void InstallGraphMaketEditor();

}  // namespace vq
