// The graphic report document: pages of bands that hold memos and lines,
// laid out in layout units (96 per inch) on a page whose paper and margins
// are in millimetres. The document runs itself over named datasets (the
// automatic run) or band by band at the caller's request (the manual build)
// and yields prepared pages of positioned items that a painter draws and the
// exports write. Stored as its own component text. Headless; one thread at a
// time per document.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtl/hook.h"
#include "rtl/sysutils.h"

namespace vq {

// Band kinds by the numbers the stored documents use.
namespace graphband {
inline constexpr int kReportTitle = 0;
inline constexpr int kReportSummary = 1;
inline constexpr int kPageHeader = 2;
inline constexpr int kPageFooter = 3;
inline constexpr int kMasterHeader = 4;
inline constexpr int kMasterData = 5;
inline constexpr int kMasterFooter = 6;
inline constexpr int kDetailHeader = 7;
inline constexpr int kDetailData = 8;
inline constexpr int kDetailFooter = 9;
inline constexpr int kGroupHeader = 16;
inline constexpr int kGroupFooter = 17;
inline constexpr int kCrossHeader = 18;
inline constexpr int kCrossData = 19;
inline constexpr int kCrossFooter = 20;
}  // namespace graphband

// Frame sides of a memo's frame mask.
namespace graphframe {
inline constexpr int kLeft = 1;
inline constexpr int kRight = 2;
inline constexpr int kTop = 4;
inline constexpr int kBottom = 8;
inline constexpr int kAll = 15;
}  // namespace graphframe

enum class TGraphAlign { Left, Center, Right };
// How a memo grows: not at all, to its text (smActualHeight), or to the
// tallest stretched memo of its band (smMaxHeight).
enum class TGraphStretch { smDontStretch, smActualHeight, smMaxHeight };

// A value a memo prints: a number or a text; empty when neither.
struct TGraphValue {
  enum class Kind { Empty, Number, Text } Type = Kind::Empty;
  double Number = 0;
  std::string Text;

  static TGraphValue Of(double n) { return {Kind::Number, n, {}}; }
  static TGraphValue Of(std::string s) { return {Kind::Text, 0, std::move(s)}; }
  bool IsNumber() const { return Type == Kind::Number; }
  std::string AsText() const;
  double AsNumber() const;
};

class TGraphBand;
class TGraphReport;
struct TGraphItem;

class TGraphObject {
 public:
  virtual ~TGraphObject() = default;
  virtual const char* ClassName() const = 0;
  // A registered class fills the item it prints as; false prints nothing.
  virtual bool PrepareItem(TGraphReport& report, TGraphItem& item) { return false; }
  std::string Name;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  TGraphBand* Band = nullptr;
  // A procedure of the document's script run before the object prints.
  std::string OnBeforePrint;
  // Stored properties of a registered class that the document does not read.
  std::map<std::string, std::string> Extra;
};

class TGraphMemo : public TGraphObject {
 public:
  const char* ClassName() const override { return "TGraphMemo"; }
  // Text with [...] expressions; lines split by "\n".
  std::string Text;
  std::string FontName = "DejaVu Sans";
  int32_t FontSize = 10;
  bool FontBold = false;
  bool FontItalic = false;
  bool FontUnderline = false;
  bool FontStrikeOut = false;
  // RGB of the text.
  int32_t FontColor = 0;
  // A hidden memo keeps its place in the document and prints nothing.
  bool Visible = true;
  TGraphAlign Align = TGraphAlign::Left;
  bool VCenter = false;
  int32_t FrameTyp = 0;
  // RGB fill; negative for none.
  int32_t FillColor = -1;
  // A condition such as "<Line#> mod 2" and the fill it gives when true.
  std::string Highlight;
  int32_t HighlightColor = 0xE0E0E0;
  // A Format text for numbers ("%2.2n"); empty prints the value as it is.
  std::string Format;
  bool HideZeros = false;
  TGraphStretch Stretch = TGraphStretch::smDontStretch;
  int32_t Flags = 0;
  int32_t Charset = 0;
};

class TGraphLine : public TGraphObject {
 public:
  const char* ClassName() const override { return "TGraphLine"; }
};

// Object classes a stored document may name; a class of the registry keeps
// the properties it does not know as text.
using TGraphObjectFactory = std::function<std::unique_ptr<TGraphObject>()>;
void RegisterGraphObjectClass(const std::string& className, TGraphObjectFactory factory);
// A text property's value as the stored text writes it, and back; the
// latter raises EGraphReportError on a value that is no text.
std::string GraphQuotedText(const std::string& text);
std::string GraphUnquotedText(const std::string& value);

class TGraphBand {
 public:
  std::string Name;
  int32_t Kind = graphband::kMasterData;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  // Master data: the dataset it runs over; group header: the condition
  // whose change starts a group; cross bands: a column count.
  std::string DataSet;
  std::string Condition;
  int32_t Flags = 0;
  std::vector<std::unique_ptr<TGraphObject>> Objects;

  template <class T>
  T* Add(std::string name) {
    auto object = std::make_unique<T>();
    object->Name = std::move(name);
    object->Band = this;
    T* raw = object.get();
    Objects.push_back(std::move(object));
    return raw;
  }
};

// A paper by the printer code reports store for it, upright, in millimetres.
struct TGraphPaper {
  int32_t Code;
  double Width, Height;
};
// The papers with a fixed size, in code order; the custom size (256) is none.
const std::vector<TGraphPaper>& GraphPapers();
// Null for a code without a fixed size.
const TGraphPaper* FindGraphPaper(int32_t code);

class TGraphPage {
 public:
  std::string Name = "Page1";
  double PaperWidth = 210, PaperHeight = 297;
  double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
  // The printer code of the paper, stored with the page; -1 when none was
  // chosen. A stored page that names a fixed-size paper takes its size.
  int32_t PaperSize = -1;
  bool Landscape = false;
  std::vector<std::unique_ptr<TGraphBand>> Bands;

  // Takes the paper of that code turned as asked; for -1 or a code without
  // a fixed size the sizes stay and only turn (landscape: the longer side
  // across).
  void SetPaper(int32_t code, bool landscape);

  TGraphBand* AddBand(std::string name, int32_t kind);
  // Layout units of the paper and of the printable area.
  int32_t WidthUnits() const;
  int32_t HeightUnits() const;
  int32_t LeftUnits() const;
  int32_t RightUnits() const;
};

// One item of a prepared page, in layout units of the page.
struct TGraphItem {
  // A QR code item's Text is the symbol's text.
  enum class Kind { Text, Line, QRCode } Type = Kind::Text;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Text;
  std::string FontName;
  int32_t FontSize = 10;
  bool FontBold = false;
  bool FontItalic = false;
  bool FontUnderline = false;
  bool FontStrikeOut = false;
  int32_t FontColor = 0;
  TGraphAlign Align = TGraphAlign::Left;
  bool VCenter = false;
  int32_t FrameTyp = 0;
  int32_t FillColor = -1;
  // A memo whose whole text is one expression with a numeric value keeps
  // that value beside its formatted text (the workbook's number cells).
  bool IsNumber = false;
  double Number = 0;
};

struct TGraphPreparedPage {
  int32_t Width = 0, Height = 0;
  std::vector<TGraphItem> Items;
};

// A dataset the automatic run walks.
class IGraphDataSet {
 public:
  virtual ~IGraphDataSet() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  // Back one row: footers print the group they close.
  virtual void Prior() = 0;
  virtual bool Eof() = 0;
  // False for an unknown field.
  virtual bool FieldValue(const std::string& field, TGraphValue& value) = 0;
};

// Rows of named values held in memory.
class TGraphTable : public IGraphDataSet {
 public:
  explicit TGraphTable(std::vector<std::string> fields) : fields_(std::move(fields)) {}
  void AddRow(std::vector<TGraphValue> row) { rows_.push_back(std::move(row)); }
  size_t RowCount() const { return rows_.size(); }
  void First() override { row_ = 0; }
  void Next() override { ++row_; }
  void Prior() override {
    if (row_ > 0) --row_;
  }
  bool Eof() override { return row_ >= rows_.size(); }
  bool FieldValue(const std::string& field, TGraphValue& value) override;

 private:
  std::vector<std::string> fields_;
  std::vector<std::vector<TGraphValue>> rows_;
  size_t row_ = 0;
};

class EGraphReportError : public Exception {
 public:
  using Exception::Exception;
};
// A failure of the document's script: it stops the run rather than printing
// an empty value.
class EGraphScriptError : public EGraphReportError {
 public:
  using EGraphReportError::EGraphReportError;
};

// A document's script (procedures and functions in the program's script
// language) as the script engine runs it for one run of the document. The
// document's objects of script classes are its globals, by their names.
class IGraphScript {
 public:
  virtual ~IGraphScript() = default;
  // Calls the script's function of that name (any letter case) with the
  // values; false when the script has no such function taking that many.
  // Raises EGraphScriptError when the call fails.
  virtual bool Call(const std::string& name, const std::vector<TGraphValue>& args, TGraphValue& result) = 0;
  // Runs an event procedure, with the object as its sender when it takes
  // one; raises EGraphScriptError for a missing procedure or a failed run.
  virtual void RunEvent(const std::string& procedure, TGraphObject& sender) = 0;
};

// Compiles a document's script for a run (raising EGraphScriptError with
// the compiler's messages); the program installs the script engine's at
// start-up. Without it a document with a script raises when it runs.
inline Hook<std::unique_ptr<IGraphScript>(TGraphReport&)> GraphScriptHook{
    [](TGraphReport&) -> std::unique_ptr<IGraphScript> { return nullptr; }};

// The bytes of an .xlsx workbook of one sheet over prepared pages: a row
// per printed line, a column per left edge that texts start at.
std::string GraphPagesToXlsx(const std::vector<TGraphPreparedPage>& pages);

class TGraphReport {
 public:
  using TValueEvent = std::function<bool(const std::string& name, TGraphValue& value)>;
  // A report function other texts reach: name (upper case), arguments.
  using TGraphFunction = std::function<TGraphValue(const std::vector<TGraphValue>& args)>;

  TGraphReport();
  ~TGraphReport();

  std::vector<std::unique_ptr<TGraphPage>> Pages;
  // Set by the builders; stored with the document.
  std::string VersionNo;
  // The document's script; its functions are reachable from [...]
  // expressions and its procedures from the objects' events.
  std::string Script;
  // Names that are neither fields nor built-ins; false leaves them empty.
  TValueEvent OnGetValue;
  TFormatSettings Settings;

  TGraphPage* AddPage();
  TGraphPage* Page(size_t index = 0) const { return Pages.at(index).get(); }
  TGraphBand* FindBand(const std::string& name) const;
  TGraphObject* FindObject(const std::string& name) const;
  // "base" + the first number that makes the name unique in the document.
  std::string UniqueName(const std::string& base) const;
  void Clear();

  void RegisterDataSet(const std::string& name, IGraphDataSet* dataSet);
  void ClearDataSets();

  // Runs the first page's bands over the datasets into prepared pages.
  void PrepareReport();
  // Manual build: starts empty pages, prints bands by name one at a time.
  void BeginManual();
  void ShowBand(const std::string& name);
  void ShowBand(TGraphBand& band);
  void EndManual();
  // A page break in a manual build.
  void NewPage();

  // Cross columns: with a cross data band on the page, the objects in its
  // stripe print once per record, side by side, and those in the cross
  // footer's stripe once after them.
  int32_t CrossRecords = 0;
  // The horizontal page: records from CrossFirst, CrossShown of them (0 for
  // all); the footer's stripe prints with the last records only.
  int32_t CrossFirst = 0;
  int32_t CrossShown = 0;
  // Master headers flagged to repeat print again on every new page.
  bool RepeatHeaders = true;
  // The cross record being printed; kCrossFooter in the footer's stripe,
  // kNoCross elsewhere.
  static constexpr int32_t kNoCross = -1;
  static constexpr int32_t kCrossFooter = -2;
  int32_t CrossRecord() const { return crossRecord_; }
  int32_t PageNo() const;

  const std::vector<TGraphPreparedPage>& Prepared() const { return prepared_; }
  // Evaluates one [...] expression's inside, or a whole memo text.
  TGraphValue Evaluate(const std::string& expression);
  std::string ExpandText(const TGraphMemo& memo) { return ExpandText(memo, nullptr); }

  std::string SaveToText() const;
  // Raises EGraphReportError on a text that is not a document.
  void LoadFromText(const std::string& text);

  // Exports of the prepared pages.
  std::string ExportText() const;
  std::string ExportCsv() const;
  // An HTML document (UTF-8) with a table per page and a row per line.
  std::string ExportHtml() const;
  // A rich-text document: a paragraph per line, its texts apart by tabs,
  // a page break between pages.
  std::string ExportRtf() const;
  std::string ExportXlsx() const { return GraphPagesToXlsx(prepared_); }

  static void RegisterFunction(const std::string& name, TGraphFunction function);
  static void UnregisterFunction(const std::string& name);

 private:
  struct TRunState;
  void PrintBand(TGraphBand& band);
  void StartPage();
  void FinishPage();
  void Accumulate(TGraphBand& dataBand);
  void ResetTotals(const TGraphBand& footer);
  // Compiles the script for a run; none without one.
  void StartScript();
  int32_t BandHeight(TGraphBand& band);
  // As the public one; `whole` receives the value when the text is one
  // expression and nothing else.
  std::string ExpandText(const TGraphMemo& memo, TGraphValue* whole);

  std::vector<TGraphPreparedPage> prepared_;
  std::map<std::string, IGraphDataSet*> dataSets_;
  std::unique_ptr<TRunState> run_;
  std::unique_ptr<IGraphScript> script_;
  int32_t crossRecord_ = kNoCross;
};

}  // namespace vq
