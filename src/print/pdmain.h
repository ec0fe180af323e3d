// The object model of a banded print layout: layout objects, containers and
// memos, bands with their sections, page documents and the report at the
// root, with the geometry rules the designer relies on and the stored layout
// format (the text form of the report's component stream). All positions are
// character cells. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/pdsubst.h"
#include "print/pdvalues.h"
#include "rtl/classes.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"
#include "rtl/stringlist.h"
#include "rtl/typinfo.h"

namespace vq {

// A shift number from 0 to 99 for layouts that print shift numbers outside
// a cash station, from the program's random numbers.
uint32_t RandomShiftNumber();

class TPDReport;
class TPDContainer;
class TPDDocument;
class TPDBand;
class TPDDataSource;
class TPDDataSet;
class TAggr;
class TPDFieldDefs;
class TPDPrinter;
class TPDVariables;
class TPDReportParams;
class TPDUnionItems;

VQ_ENUM(TReportStage, stDesign, stPrecalc, stShowing);
VQ_ENUM(TPDBandType, btReportTitle, btReportSummary, btPageHeader, btPageFooter, btMasterData, btDetailData, btNone);

// An absolute or relative rectangle of cells; Right and Bottom lie outside.
struct TPDRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TPDRect&, const TPDRect&) = default;
};

// The section of a band that a row lies in.
enum class TSectionCode { Outside, Header, Body, Footer };

// A layout object: a component owned by its report, placed in a container.
class TPDObject : public TComponent {
  VQ_OBJECT(TPDObject, TComponent)

 public:
  // The report owns the object; a container creator becomes its parent.
  explicit TPDObject(TComponent* creator = nullptr);
  ~TPDObject() override;

  TPDReport* Report() const { return report_; }
  TPDContainer* Parent() const { return parent_; }
  bool Loading() const;

  virtual void SetLeft(int32_t v);
  virtual void SetTop(int32_t v);
  virtual void SetWidth(int32_t v);
  virtual void SetHeight(int32_t v);
  virtual int32_t GetHeight() const { return height_; }
  virtual int32_t GetTop() const { return top_; }
  virtual int32_t GetLeft() const { return left_; }
  virtual int32_t GetWidth() const { return width_; }
  virtual int32_t GetLayoutHeight() const { return GetHeight(); }
  virtual int32_t GetAbsLeft() const;
  virtual int32_t GetAbsTop() const;
  virtual int32_t GetLayoutWidth() const { return GetWidth(); }
  virtual void SetAbsLeft(int32_t x);
  virtual void SetAbsTop(int32_t y);
  virtual void SetParent(TPDContainer* container);
  // Output of the object in the current run; nothing for a bare object.
  virtual void Print() {}
  virtual void SetVisible(bool v) { visible_ = v; }
  virtual std::string GetScriptPropName() const { return "Script"; }
  virtual bool CanSetBounds(const TPDRect& rect, TPDContainer* newParent);
  virtual bool IsSimple() const { return script_->Count() == 0; }
  virtual TPDDocument* GetDocument() const;
  virtual bool IsPropertyVisible(std::string_view) const { return true; }

  bool Visible() const { return visible_; }
  TStringList* Script() const { return script_.get(); }
  void SetScript(TStringList* lines) { script_->Assign(lines); }
  // Empty names are ignored; a dataset's name raises error 603; in renaming
  // mode a taken name gets a free number.
  void SetName(const std::string& name) override;

  bool ContainsPoint(int32_t x, int32_t y) const;
  TPDRect GetBoundsRect() const;
  void SetBoundsRect(TPDRect rect);
  // The section of a row of this object's band (a memo: its band's).
  TSectionCode SectionOfRow(int32_t row, int32_t height) const;
  void RunScript(const std::string& procedure, const TStringList& lines);

  // Plain stores for readers of the geometry.
  void StoreTop(int32_t v) { top_ = v; }
  void StoreLeft(int32_t v) { left_ = v; }

 protected:
  void Loaded() override;
  virtual TPDBand* OwnBand() const { return nullptr; }

  int32_t left_ = 0, top_ = 0, width_ = 10, height_ = 1;
  bool visible_ = true;
  std::unique_ptr<TStringList> script_;
  TPDReport* report_ = nullptr;
  TPDContainer* parent_ = nullptr;
  bool creating_ = true;
  friend class TPDContainer;
};

// An object that holds child objects in print and stream order.
class TPDContainer : public TPDObject {
  VQ_OBJECT(TPDContainer, TPDObject)

 public:
  explicit TPDContainer(TComponent* creator = nullptr);
  ~TPDContainer() override;

  uint32_t Color = 0;
  int32_t OutputRows = 0;

  int GetObjectCount() const { return static_cast<int>(children_.size()); }
  TPDObject* GetObject(int index) const { return children_.at(static_cast<size_t>(index)); }
  void ForEachObject(const std::function<void(TPDObject*)>& callback, bool recursive) const;
  void ForEachContainer(const std::function<void(TPDContainer*)>& callback) const;
  TPDObject* FindObjectAt(int32_t x, int32_t y);

  virtual void SortChildren();
  virtual void BeforePrint() {}
  virtual int32_t GetOutputRow() const;
  virtual void AddChild(TPDObject* object);
  virtual void RemoveChild(TPDObject* object);
  virtual void PrintChildren();
  virtual bool CanPlace(TClass cls, const TPDRect& rect, TPDObject* object);
  virtual TPDContainer* FindContainerAt(int32_t x, int32_t y);
  // True when placing object (of cls) at rect is refused.
  bool Overlaps(TClass cls, const TPDRect& rect, TPDObject* object);

  bool IsSimple() const override;
  void Print() override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

 protected:
  std::vector<TPDObject*> children_;
  friend class TPDObject;
};

// A text object of a band.
class TPDMemo : public TPDObject {
  VQ_OBJECT(TPDMemo, TPDObject)

 public:
  explicit TPDMemo(TComponent* creator = nullptr);

  TAlignment Alignment = taLeftJustify;
  TStringList* Content() const { return content_.get(); }
  void SetContent(TStringList* lines) { content_->Assign(lines); }
  std::string Format;
  bool HideZeros = false;
  bool WordWrap = false;
  bool AltLang = false;
  std::string XmlClass, XmlAttr, XmlTag;

  TPDBand* Band() const;
  std::string GetScriptPropName() const override { return "Content"; }
  // Expands the content and, while the report shows, writes the rows.
  void Print() override;
  // Replaces the output lines for this print (layout scripts).
  void SetText(std::string_view text);
  // Output lines, else Content when the band is not printing.
  std::string GetDisplayText() const;
  const std::vector<TMemoText>& OutputLines() const { return lines_; }
  // Back to Content before a band part prints.
  void ResetOutput();
  bool IsSimple() const override;
  // The report printer's AltCharset for an AltLang memo or without a main one.
  int32_t GetCharset() const;

 protected:
  TPDBand* OwnBand() const override { return Band(); }

 private:
  std::string ValueText(std::string_view expression);
  void OutputRows();
  // A printed row as an element of the tagged run.
  void WriteXmlRow(TPDBand& band, int32_t row, const std::string& text);

  std::unique_ptr<TStringList> content_;
  std::vector<TMemoText> lines_;
  bool scriptText_ = false;
};

// One of the three sections of a band.
class TBandSection : public TPersistent {
  VQ_OBJECT(TBandSection, TPersistent)

 public:
  TBandSection() = default;
  TBandSection(TPDBand* band, TSectionCode kind) : band_(band), kind_(kind) {}
  bool Colored = false;
  bool DoubleHeight = false;
  bool DoubleWidth = false;
  bool HideEmptyLines = false;
  int32_t Size() const { return size_; }
  void SetSize(int32_t v);
  void SetDoubleWidth(bool v);
  // "Colored, DW, DH, HideEmpty, Size = n" with the flags that are set.
  std::string Caption() const;
  void StoreSize(int32_t v) { size_ = v; }
  void Assign(TPersistent* source) override;

 private:
  TPDBand* band_ = nullptr;
  TSectionCode kind_ = TSectionCode::Body;
  int32_t size_ = 1;
};

// The unit of repetition: header, body and footer over a dataset.
class TPDBand : public TPDContainer {
  VQ_OBJECT(TPDBand, TPDContainer)

 public:
  explicit TPDBand(TComponent* creator = nullptr);
  ~TPDBand() override;

  TBandSection* Header() const { return header_.get(); }
  TBandSection* Body() const { return body_.get(); }
  TBandSection* Footer() const { return footer_.get(); }
  TPDBandType BandType() const { return bandType_; }
  void SetBandType(TPDBandType type);
  std::string Filter, SortKeys;
  const std::string& DataSetName() const { return dataSetName_; }
  // A new name drops the resolved dataset and resolves it again; outside
  // loading the band is renamed after it ("bndBandVirt" for a virtual one).
  void SetDataSetName(const std::string& name);
  // The name alone, for translating a layout between user and system names.
  void StoreDataSetName(const std::string& name) { dataSetName_ = name; }
  std::string Category, GroupFields;
  bool ShowEmpty = false;
  TStringList* BeforeStart() const { return beforeStart_.get(); }
  void SetBeforeStart(TStringList* lines) { beforeStart_->Assign(lines); }
  TStringList* AfterFinish() const { return afterFinish_.get(); }
  void SetAfterFinish(TStringList* lines) { afterFinish_->Assign(lines); }
  std::string XmlSection;
  TPDFieldDefs* CalcFields() const { return calcFields_.get(); }
  std::string ChildXMLTag;
  bool IsChildMemoXMLAttributes = false;
  // The band's element tag in tagged output, opening or closing; empty for
  // none. A count of -1 stands for the dataset's record count.
  std::string GetXmlTag(bool opening, int32_t count);
  // The writer's element depth when the band started its tagged output.
  int32_t XmlDepth = 0;

  // Where the memos of the part being printed start: unset until the first
  // memo prints (rows above it are not output). Any number is a real offset.
  std::optional<int32_t> FirstMemoOffset;
  void SetLineAttributes(int32_t row, int32_t outputRow) const;

  // The band's dataset, resolved once: a virtual one, a private copy, the
  // category parent's, or the data source's.
  TPDDataSet* GetDataSet();
  // Forgets the resolved dataset (a private copy goes).
  void DropDataSet();
  void BeforePrint() override;
  void Print() override;
  void PrintChildren() override;
  // Link keys: ";"-separated field names and values narrowing the dataset to
  // the outer band's record or category.
  std::string LinkKeyFields, LinkKeyValues;
  int32_t CurRecNo = 0;
  // The conditions of the link keys: "field=value;...".
  std::string LinkCondition() const;
  // The condition text the band filters its dataset with.
  std::string FilterConditions(const TPDDataSet& dataSet, bool withKeys) const;
  TSectionCode SectionCodeAt(int32_t row) const;

  void ClearAggregates();
  void AddAggregate(std::unique_ptr<TAggr> aggregate);
  // The value of an aggregate of a section; "Error!" when there is none.
  VarType FindAggregate(TSectionCode section, std::string_view text) const;
  void ComputeAggregates(TSectionCode section);

  int32_t GetHeight() const override;
  void SetHeight(int32_t v) override;
  int32_t GetLayoutHeight() const override { return GetHeight(); }
  int32_t GetLeft() const override { return 0; }
  int32_t GetAbsLeft() const override { return 0; }
  int32_t GetWidth() const override;
  int32_t GetLayoutWidth() const override { return GetWidth(); }
  void SetLeft(int32_t) override {}
  void SetWidth(int32_t) override {}
  std::string GetScriptPropName() const override;
  bool IsPropertyVisible(std::string_view upperName) const override;
  // Static output needs no band scripts or filter and a one-row dataset.
  bool IsSimple() const override;

  TBandSection* SectionAt(int32_t row) const;
  bool HideEmptyLinesAt(int32_t row) const { return SectionAt(row)->HideEmptyLines; }
  bool HasDoubleWidth() const;
  // What the page view shows at the band's top-left cell: the title of a
  // fixed band type (translated unless system names show), the display
  // name of its dataset, else its name.
  std::string GetCaption() const;
  // The report-wide title of a band type ("Report Title", ...).
  static std::string_view BandTypeTitle(TPDBandType type);
  // The sum of the section sizes after a section changed.
  void SectionsChanged();
  // A section's size changed by d outside loading: refused when the rows it
  // takes or gives are not free; children move to keep their sections.
  void ResizeSection(TSectionCode kind, int32_t d);

 protected:
  TPDBand* OwnBand() const override { return const_cast<TPDBand*>(this); }

 private:
  std::unique_ptr<TBandSection> header_, body_, footer_;
  TPDBandType bandType_ = btNone;
  std::string dataSetName_;
  std::unique_ptr<TStringList> beforeStart_, afterFinish_;
  std::unique_ptr<TPDFieldDefs> calcFields_;

  bool HasFilter(const TPDDataSet* dataSet, bool withKeys) const;
  void ApplyBandFilter();
  void PrintNested(TPDBand* inner);
  void PrintChild(TPDObject* child);
  void ResetMemos(size_t from);
  TPDBand* ParentBand() const;
  bool RowFree(int32_t row) const;
  int32_t FreeRows(int32_t first, int32_t last) const;
  // The n-th free row of rows first..last, counted from last upward or from
  // first downward; -1 without one.
  int32_t NthFreeRow(int32_t first, int32_t last, int32_t n, bool upward) const;
  // Children in rows first..last (wholly, or by their top) move by d.
  void MoveChildren(int32_t first, int32_t last, int32_t d, bool wholly);
  void NameByDataSet();

  TPDDataSet* dataSet_ = nullptr;
  std::unique_ptr<TPDDataSet> ownedDataSet_;
  std::vector<std::unique_ptr<TAggr>> aggregates_;
};

// One page document of a report.
class TPDDocument : public TPDContainer {
  VQ_OBJECT(TPDDocument, TPDContainer)

 public:
  explicit TPDDocument(TComponent* creator = nullptr);

  // The own page height, or the report's when 0.
  int32_t FixedHeight() const;
  void SetFixedHeight(int32_t v);
  bool FixedHeightStored() const;
  int32_t OwnFixedHeight() const { return fixedHeight_; }
  bool NewPage = false;
  bool TwoPasses() const;
  TPDVariables* IVars() const;
  TPDReportParams* RepParams() const;
  TPDUnionItems* UnionTables() const;
  std::string XMLEncoding() const;

  void SetHeight(int32_t v) override;
  int32_t GetLeft() const override { return 0; }
  int32_t GetTop() const override { return 0; }
  int32_t GetAbsLeft() const override { return 0; }
  int32_t GetAbsTop() const override { return 0; }
  int32_t GetWidth() const override;
  int32_t GetOutputRow() const override { return OutputRows; }
  TPDDocument* GetDocument() const override { return const_cast<TPDDocument*>(this); }
  std::string GetScriptPropName() const override { return "IVars"; }
  bool CanSetBounds(const TPDRect& rect, TPDContainer* newParent) override;
  bool CanPlace(TClass cls, const TPDRect& rect, TPDObject* object) override;
  void SortChildren() override;
  void BeforePrint() override { OutputRows = 0; }
  void PrintChildren() override;

  // The band whose memos are printing.
  TPDBand* CurrentBand = nullptr;

 private:
  void Paginate(int32_t fixedHeight);

  int32_t fixedHeight_ = 0;
};

// A variable of a layout or of the engine: the name memos use, the system
// name layouts store and the value kind.
class TPDVariable : public TCollectionItem {
  VQ_OBJECT(TPDVariable, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  const std::string& Name() const { return name_; }
  // Also sets UserName.
  void SetName(const std::string& name);
  std::string UserName, AltSysName;
  const std::string& SysName() const { return name_; }
  TPDVarType Kind = TPDVarType::vtNone;
  // The kind as text: "string", "integer", "double", "boolean", "TDateTime",
  // "**LongString"; reading "int64" gives an integer, an unknown text none.
  std::string TypeStr() const;
  void SetTypeStr(const std::string& text);

 private:
  std::string name_;
};

class TPDVariables : public TCollection {
  VQ_OBJECT(TPDVariables, TCollection)

 public:
  TPDVariables();
  TPDVariable* Add(const std::string& name, TPDVarType kind);
  TPDVariable* AddEx(const std::string& userName, const std::string& sysName, TPDVarType kind,
                     const std::string& altSysName);
  // The first variable whose user, system or alternative name is `name`
  // (any case); -1 when none.
  int IndexOf(std::string_view name) const;
  TPDVariable* Variable(int index) const { return static_cast<TPDVariable*>(Items(index)); }
};

// The engine's variable list: the built-in names first, then what the data
// units add at start-up.
TPDVariables& GlobalVariables();

// A dataset made by joining two datasets (its stored part).
class TPDUnionItem : public TCollectionItem {
  VQ_OBJECT(TPDUnionItem, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  std::string Name, Table1, Table2;
};

class TPDUnionItems : public TCollection {
  VQ_OBJECT(TPDUnionItems, TCollection)

 public:
  TPDUnionItems();
  TPDUnionItem* Item(int index) const { return static_cast<TPDUnionItem*>(Items(index)); }
};

// A report parameter: the chosen item of a reference collection that
// restricts a dataset field.
class TPDReportParam : public TCollectionItem {
  VQ_OBJECT(TPDReportParam, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  std::string FieldName;
  int32_t RefID = 0;
  int32_t Value = 0;
  // Set by a caller whose field must not change (not stored).
  bool Locked = false;
  // The name of collection RefID; setting it looks the collection up by name
  // (raising for a name no collection has) and takes its number. Not stored.
  std::string RefName() const;
  void SetRefName(const std::string& name);
  // The printed name of item Value of collection RefID. Not stored.
  std::string Name() const;
  void Assign(TPersistent* source) override;
};

// The program's collection registry as parameters see it: the name of a
// collection number ("" for none), and the number of a name, waiting for
// its load and raising the registry's error for an unknown name. Without
// the program no collection is known.
inline Hook<std::string(int32_t refNo)> RefCollectionNameHook{[](int32_t) { return std::string(); }};
inline Hook<int32_t(const std::string& name)> RefCollectionNumberHook{[](const std::string& name) -> int32_t {
  throw Exception("Reference collection \"" + name + "\" is not registered");
}};

class TPDReportParams : public TCollection {
  VQ_OBJECT(TPDReportParams, TCollection)

 public:
  TPDReportParams();
  // The condition text of the parameters.
  std::string Filter;

  int IndexOf(std::string_view fieldName) const;
  TPDReportParam* FindParam(std::string_view fieldName) const;
  TPDReportParam* Add() { return static_cast<TPDReportParam*>(TCollection::Add()); }
  TPDReportParam* Param(int index) const { return static_cast<TPDReportParam*>(Items(index)); }
  // Also clears the condition text.
  void Clear();
  // Keeps the ";"-separated conditions whose field (before "<=", ">=" or
  // "=") is a parameter's and makes them the condition text.
  void SetConditions(std::string_view text);
  // The binary component stream of a carrier holding the parameters.
  std::string SaveToString();
  // Reads the binary or text form back; raises on a stream of another kind.
  void LoadFromString(const std::string& text);
};

// A carrier that lets a collection travel as a component stream.
class TCollCont : public TComponent {
  VQ_OBJECT(TCollCont, TComponent)

 public:
  explicit TCollCont(TComponent* owner = nullptr);
  TCollection* Coll() const { return coll_; }
  void SetColl(TCollection* coll) { coll_ = coll; }

 private:
  TCollection* coll_ = nullptr;
};

// A report's layout-script interpreter as the engine calls it. The script
// layer makes one for every report through ReportInterpreterHook.
class TPDReportInterpreter {
 public:
  virtual ~TPDReportInterpreter() = default;
  // Runs the procedure of an object's script or band event (its name, or
  // "BeforeStart"/"AfterFinish" + band name); nothing when there is none.
  virtual void RunObjectEvent(const std::string& event) = 0;
  // The value of a band's filter procedure ("Filter" + band name) at the
  // dataset's current row.
  virtual bool EvaluateFilter(const std::string& event, TPDDataSet& dataSet) = 0;
  // A script global as a layout value; the empty value for unknown names.
  virtual VarType GetVariable(const std::string& name) = 0;
  // The report loaded a layout: the program is built again at its next run.
  virtual void LayoutLoaded() = 0;
  // Compiles one script of an object alone (the designer's check): false
  // with the error text and its position counted from the script's first
  // character. Never raises for script errors.
  virtual bool TestCompile(TPDObject* object, const std::string& script, std::string& error, int32_t& position) = 0;
};

// Runs a layout script procedure (the script layer installs it).
using TPDScriptRunner = std::function<void(TPDReport&, const std::string& procedure)>;
// The current value of a layout variable held by the script layer.
using TPDScriptVariable = std::function<VarType(TPDReport&, const std::string& name)>;

// The root of a layout.
class TPDReport : public TPDContainer {
  VQ_OBJECT(TPDReport, TPDContainer)

 public:
  explicit TPDReport(TComponent* owner = nullptr);
  ~TPDReport() override;

  int32_t EngineVer = 1;
  int32_t GetWidth() const override { return width_; }
  void SetWidth(int32_t v) override;
  TReportStage Stage() const { return stage_; }
  void SetStage(TReportStage stage) { stage_ = stage; }
  TPDVariables* IVars() const { return ivars_.get(); }
  TPDUnionItems* UnionTables() const { return unionTables_.get(); }
  TPDReportParams* RepParams() const { return repParams_.get(); }
  int32_t FixedHeight = 0;
  bool TwoPasses = true;
  std::string XMLEncoding;

  TPDPrinter* Printer() const { return printer_.get(); }

  // The tagged run: Prepare in XML mode, each emitted text a line of `lines`
  // (and, with XmlStream set, a CR LF line of that stream). The mode ends
  // with the run, also when it fails.
  void PrepareXml(TStrings* lines, bool tabular);
  bool XmlMode() const { return xmlMode_; }
  TStream* XmlStream = nullptr;
  // Writer state the bands and memos share during a tagged run.
  struct TXmlState {
    bool Tabular = false, HeadPending = false, BodyPending = false;
    int32_t Depth = 0;        // open elements
    int32_t CurrentRow = -1;  // the output row of the open row element
    int32_t AttrNesting = 0;  // elements opened for attributes
    std::string AttrBuffer, PendingText;
    std::string RowKind = "b", CurrentClass;
  } Xml;
  // Emits text (in stShowing, when not empty): text that is not UTF-8 is
  // taken as the main or alternative data language's.
  void WriteXml(const std::string& text, bool altLanguage);
  void OpenElement(const std::string& name, bool forAttributes);
  void CloseElement(const std::string& name, bool forAttributes);

  // The value of a bracketed name in the current run: fields of the current
  // band's datasets, the built-in variables and left-to-right arithmetic.
  virtual VarType GetValue(const std::string& name);
  // "dataset.field.path" through a reference field of a dataset of the data
  // source, in user or system form; its text at the dataset's current record
  // ("Error!" without the dataset).
  bool IsRefPath(const std::string& text);
  std::string GetRefPathValue(const std::string& text);
  // Runs the layout into the printer's page list; back to stDesign on every exit.
  void Prepare();
  void PrintChildren() override;

  int32_t PageCounter = 0;
  int32_t PrintedBands = 0;
  std::string MaketName, MaketComment, RestaurantCode;
  // Number and date settings of the main and the alternative data language.
  TFormatSettings MainFormat, AltFormat;
  TPDDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TPDDataSource* source);
  TPDDocument* CurrentDocument() const { return currentDocument_; }
  // The page the designer shows (one of the report's pages).
  void SetCurrentDocument(TPDDocument* page) { currentDocument_ = page; }
  int GetPageCount() const { return GetObjectCount(); }
  TPDDocument* GetPage(int index) const;
  TPDDocument* AddPage();
  void AddChild(TPDObject* object) override;

  // Naming by the engine: inside, taken names get a free number.
  int RenamingMode = 0;
  TPDScriptRunner ScriptRunner;
  // Without it a layout variable has the empty value.
  TPDScriptVariable ScriptVariable;
  // The interpreter ReportInterpreterHook made for this report; null without.
  TPDReportInterpreter* Interpreter() const { return interpreter_.get(); }
  // Replaces the datasets the layout made by one joined dataset per union
  // table; raises "Unknown dataset" for a missing table.
  void RebuildUnionTables();

  void Clear();
  void SaveToStream(TStream& stream);
  std::string SaveToString();
  void SaveToFile(const std::string& fileName);
  // Reads the text or binary form; a reader error is reported through
  // LoadErrorHook and what was read stays.
  void LoadFromStream(TStream& stream);
  void LoadFromString(const std::string& text);
  void LoadFromFile(const std::string& fileName);
  // The palette colour for the next band the designer adds (program-wide).
  uint32_t NextBandColor();

 private:
  int32_t width_ = 40;
  TReportStage stage_ = stDesign;
  std::unique_ptr<TPDVariables> ivars_;
  std::unique_ptr<TPDUnionItems> unionTables_;
  std::unique_ptr<TPDReportParams> repParams_;
  std::unique_ptr<TPDPrinter> printer_;
  TPDDataSource* dataSource_ = nullptr;
  TPDDocument* currentDocument_ = nullptr;
  bool xmlMode_ = false;
  TStrings* xmlLines_ = nullptr;
  void EmitXml(const std::string& text);
  // The manager's restaurant code, looked up on the first run and kept.
  std::optional<std::optional<int32_t>> restaurantCode_;
  std::unique_ptr<TPDReportInterpreter> interpreter_;
};

// Makes the layout-script interpreter of a new report; the program's start-up
// routine installs the script layer's. By default reports run no scripts.
inline Hook<std::unique_ptr<TPDReportInterpreter>(TPDReport& report)> ReportInterpreterHook{
    [](TPDReport&) { return std::unique_ptr<TPDReportInterpreter>(); }};

// Whether name is a field of dataSet, or a field of the last of the datasets
// named before its dots.
bool IsFieldRef(const TPDReport& report, std::string_view name, TPDDataSet* dataSet);
// Whether text is left-to-right arithmetic over fields of dataSet and numbers
// with at least one operator.
bool IsExpression(const TPDReport& report, std::string_view text, TPDDataSet* dataSet);

// The left-to-right value of such an expression at dataSet's current record:
// a fixed-point number, a date-time when the last field read was one, or
// "Error!" on overflow or division by zero.
VarType EvaluateExpression(TPDReport& report, std::string_view text, TPDDataSet* dataSet);

// Receives the text of a layout reader error; the program shows a message box.
inline Hook<void(const std::string& message)> LayoutLoadErrorHook{[](const std::string&) {}};
// Without it a damaged layout loads empty without a word.
inline const TRequiredHook kLayoutLoadErrorRequired{"LayoutLoadErrorHook", LayoutLoadErrorHook,
                                                    TRequiredOf::AttendedPrograms};

// Converts a memo's 8-bit output for its charset; the program installs the
// national converter of charset 163. By default the text passes unchanged.
inline Hook<std::string(const std::string& text, int32_t charset)> MemoOutputTextHook{
    [](const std::string& text, int32_t) { return text; }};
// Without it a Vietnamese memo prints the data code page's bytes.
inline const TRequiredHook kMemoOutputTextRequired{"MemoOutputTextHook", MemoOutputTextHook,
                                                   TRequiredOf::AttendedPrograms};
// The engine's printer conversion every program installs there: text of the
// Vietnamese charset (163) in its printers' single-byte form, other charsets
// unchanged.
std::string ConvertPrinterText(const std::string& text, int32_t charset);

// What a run reads of the system: the locale ids of parameters 4 (main) and
// 5 (alternative), the charsets of 82 and 83, the code prefix of 108. The
// program reads them from its reference data; empty means missing.
struct TReportSystemParams {
  std::optional<int32_t> MainLcid, AltLcid, MainCharset, AltCharset, CodePrefix;
};
inline Hook<TReportSystemParams()> ReportSystemParamsHook{[] { return TReportSystemParams{}; }};
// The code of the logged-in manager's restaurant; empty when there is none.
inline Hook<std::optional<int32_t>()> ReportRestaurantCodeHook{[] { return std::optional<int32_t>{}; }};

// Registers the layout classes for streaming (idempotent).
void RegisterLayoutClasses();

}  // namespace vq
