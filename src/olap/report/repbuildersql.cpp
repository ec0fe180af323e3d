#include "olap/report/repbuildersql.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/sqlcubes.h"
#include "olap/filters/filteritems.h"
#include "olap/report/cubedesignerform.h"
#include "olap/report/olapcommands.h"
#include "olap/report/olapgraphbuilder.h"
#include "olap/report/olaprepglobs.h"
#include "olap/report/olapreport.h"
#include "olap/report/repbuildertree.h"
#include "olap/report/vqolapreport.h"
#include "olap/sql/reportcalls.h"
#include "olap/sql/sqlbasemngr.h"
#include "olap/sql/sqlmacro.h"
#include "olap/sql/sqlsupp.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr double kMarginLeft = 30, kMarginRight = 15, kMarginTop = 20, kMarginBottom = 20;
constexpr int32_t kBandGap = 40;
constexpr int32_t kGroupIndent = 20;
constexpr int32_t kStripeSpare = 3;
constexpr int32_t kFooterLeft = 40;
constexpr const char* kStriped = "memStripedBackground";
constexpr const char* kGroupFooterPrefix = "GroupFooter_";

// The web copy's objects: stored, not printed.
class TGraphStoredObject : public TGraphObject {
 public:
  explicit TGraphStoredObject(const char* className) : className_(className) {}
  const char* ClassName() const override { return className_; }

 private:
  const char* className_;
};
constexpr const char* kDatabaseClass = "TGraphDatabase";
constexpr const char* kQueryClass = "TGraphQuery";

void RegisterStoredClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterGraphObjectClass(kDatabaseClass, [] { return std::make_unique<TGraphStoredObject>(kDatabaseClass); });
    RegisterGraphObjectClass(kQueryClass, [] { return std::make_unique<TGraphStoredObject>(kQueryClass); });
  });
}

int32_t TextHeight(int32_t fontSize) {
  return RoundUpTo4(static_cast<int32_t>(std::lround(fontSize * 96.0 / 72.0 * 1.2)) + 2);
}

bool IsNumber(const Variant& v) {
  switch (v.VarType()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string ReplaceSelectKeyword(const std::string& sql, const std::string& replacement) {
  static const std::string kKeyword = "SELECT";
  std::string out;
  out.reserve(sql.size());
  size_t k = 0;
  while (k < sql.size()) {
    const char c = sql[k];
    if (c == '\'' || c == '"') {
      // A quoted text or name, its doubled quotes inside.
      size_t end = k + 1;
      while (end < sql.size()) {
        if (sql[end] == c) {
          if (end + 1 < sql.size() && sql[end + 1] == c) {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
      out.append(sql, k, end - k);
      k = end;
    } else if (c == '-' && k + 1 < sql.size() && sql[k + 1] == '-') {
      const size_t end = std::min(sql.find('\n', k), sql.size());
      out.append(sql, k, end - k);
      k = end;
    } else if (c == '/' && k + 1 < sql.size() && sql[k + 1] == '*') {
      const size_t close = sql.find("*/", k + 2);
      const size_t end = close == std::string::npos ? sql.size() : close + 2;
      out.append(sql, k, end - k);
      k = end;
    } else if (IsSqlWordChar(c)) {
      size_t end = k;
      while (end < sql.size() && IsSqlWordChar(sql[end])) ++end;
      const std::string word = sql.substr(k, end - k);
      out += SameText(word, kKeyword) ? replacement : word;
      k = end;
    } else {
      out += c;
      ++k;
    }
  }
  return out;
}

// The fetched rows as the document's dataset.
class Tfr4RepBuilder::TRowsDataSet : public IGraphDataSet {
 public:
  void Bind(TMemoryTable* rows) {
    rows_ = rows;
    row_ = 0;
  }
  TMemoryTable* Rows() const { return rows_; }
  void First() override { row_ = 0; }
  void Next() override { ++row_; }
  void Prior() override {
    if (row_ > 0) --row_;
  }
  bool Eof() override { return !rows_ || row_ >= rows_->RecordCount(); }
  bool FieldValue(const std::string& field, TGraphValue& value) override {
    if (!rows_) return false;
    const auto& defs = rows_->FieldDefs();
    for (size_t f = 0; f < defs.size(); ++f) {
      if (!SameText(defs[f].Name, field)) continue;
      value = {};
      if (row_ >= rows_->RecordCount()) return true;
      rows_->SetRecNo(row_ + 1);
      const Variant v = rows_->Value(static_cast<int32_t>(f));
      if (VarIsClear(v)) return true;
      value = IsNumber(v) ? TGraphValue::Of(v.AsDouble()) : TGraphValue::Of(v.AsString());
      return true;
    }
    return false;
  }

 private:
  TMemoryTable* rows_ = nullptr;
  int32_t row_ = 0;
};

Tfr4RepBuilder::Tfr4RepBuilder(ISqlReportHost& host, TServerCalls& calls)
    : TfrCommonRepBuilder(host), sqlHost_(host), calls_(calls), dataSet_(std::make_unique<TRowsDataSet>()) {
  RegisterStoredClasses();
  document_.OnGetValue = [this](const std::string& name, TGraphValue& value) {
    std::string text;
    if (!GetVariable(name, text)) return false;
    value = TGraphValue::Of(text);
    return true;
  };
  ResetReport();
}

Tfr4RepBuilder::~Tfr4RepBuilder() { document_.ClearDataSets(); }

void Tfr4RepBuilder::ResetReport() {
  document_.Clear();
  document_.ClearDataSets();
  striped_ = nullptr;
  TGraphPage* page = document_.AddPage();
  page->Name = kSqlReportPage;
  page->MarginLeft = kMarginLeft;
  page->MarginRight = kMarginRight;
  page->MarginTop = kMarginTop;
  page->MarginBottom = kMarginBottom;
}

TGraphPage& Tfr4RepBuilder::Page() {
  for (auto& page : document_.Pages)
    if (page->Name == kSqlReportPage) return *page;
  if (document_.Pages.empty()) ResetReport();
  return *document_.Pages.front();
}

// --- the document

TGraphBand* Tfr4RepBuilder::BandNamed(const std::string& name) {
  for (auto& band : Page().Bands)
    if (SameText(band->Name, name)) return band.get();
  return nullptr;
}

TGraphBand* Tfr4RepBuilder::FindOrMakeBand(const std::string& name, int32_t kind) {
  TGraphBand* band = BandNamed(name);
  // A memo of that name is a component of another class as much as a band of another kind.
  if ((band && band->Kind != kind) || (!band && document_.FindObject(name)))
    throw Exception(Format("Ivalid band class found for band %s", {name}));
  if (band) return band;
  const TOLAPRepParams& params = OLAPRepParams();
  band = Page().AddBand(name, kind);
  band->Top = NextTop;
  band->Height = params.FRowHeight;
  NextTop += params.FRowHeight + kBandGap;
  return band;
}

TGraphMemo* Tfr4RepBuilder::NewMemo(TGraphBand& band, const std::string& name) {
  const TOLAPRepParams& params = OLAPRepParams();
  auto* memo = band.Add<TGraphMemo>(name);
  memo->Left = Page().LeftUnits() + NextLeft;
  memo->Top = band.Top;
  memo->Width = params.FColWidth;
  memo->Height = params.FRowHeight;
  memo->Stretch = TGraphStretch::smMaxHeight;
  ApplyReportFont(*memo);
  return memo;
}

void Tfr4RepBuilder::FormatFact(TGraphMemo& memo) {
  memo.Align = TGraphAlign::Right;
  memo.Format = kFactFormat;
  memo.HideZeros = true;
}

void Tfr4RepBuilder::AddReportTitle(bool) {
  const TOLAPRepParams& params = OLAPRepParams();
  TGraphBand* band = FindOrMakeBand("ReportTitle", graphband::kReportTitle);
  band->Height = 0;
  auto addTitle = [&](const char* name, const char* variable) {
    if (document_.FindObject(name)) return;
    TGraphMemo* memo = NewMemo(*band, name);
    NextLeft += memo->Width;
    memo->Top = band->Top + band->Height;
    memo->FontSize = params.FFontSize * 3 / 2;
    memo->Stretch = TGraphStretch::smActualHeight;
    memo->Left = band->Left;
    memo->Width = band->Width;
    memo->Align = TGraphAlign::Center;
    memo->VCenter = true;
    memo->Text = Format("[%s]", {std::string(variable)});
    memo->Height = TextHeight(memo->FontSize);
    band->Height += memo->Height;
  };
  addTitle("memReportTitle", "Report Title");
  if (Host().FilterCount() > 0) addTitle("memReportFilter", "Filter");
}

void Tfr4RepBuilder::AddPageHeader() { FindOrMakeBand("PageHeader", graphband::kPageHeader); }

void Tfr4RepBuilder::AddTableHeader() { FindOrMakeBand("TableHeader", graphband::kMasterHeader); }

void Tfr4RepBuilder::AddTableBody() { FindOrMakeBand(kSqlBodyBand, graphband::kMasterData)->DataSet = kSqlDataSet; }

void Tfr4RepBuilder::AddPageFooter() { FindOrMakeBand("PageFooter", graphband::kPageFooter); }

void Tfr4RepBuilder::AddColumn(const std::string& text, int32_t kind, TColInfo& info) {
  const std::string fieldName = info.Field ? info.Field->FFieldName : std::string();
  TGraphBand* header = BandNamed("TableHeader");
  TGraphBand* body = BandNamed(kSqlBodyBand);
  if (!header || !body) throw Exception("The table bands are missing");
  TGraphMemo* head = NewMemo(*header, "memHead" + fieldName);
  head->Width = info.Width;
  head->Text = text;
  head->Align = TGraphAlign::Center;

  const bool madeStripe = !striped_;
  if (madeStripe) striped_ = NewMemo(*body, kStriped);
  TGraphMemo* data = NewMemo(*body, "memData" + fieldName);
  data->Width = info.Width;
  const std::string source = info.DimModifier != dm_none || !info.Field ? fieldName : std::string(info.Field->FSrcName);
  data->Text = Format("[%s.\"%s\"]", {std::string(kSqlDataSet), source});
  data->Charset = info.Charset;
  if (madeStripe) {
    striped_->Left = data->Left - kStripeSpare;
    striped_->Width = data->Width + 2 * kStripeSpare;
    // The working copy's colour is black until the parameters form sets it,
    // which would hide every second line: the report's own colour comes first.
    int32_t colour = SqlHost().StripeColour();
    if (colour == 0) colour = OLAPRepParams().FSBackgound.Value();
    if (colour != kNoColour) {
      striped_->HighlightColor = ReportColourToRgb(colour, 0xE0E0E0);
      striped_->Highlight = "<Line#> mod 2";
    }
  } else {
    striped_->Width = data->Left - striped_->Left + data->Width + kStripeSpare;
  }
  if (kind == 1) FormatFact(*data);
}

// --- groups

namespace {

// Row levels with a group: those below groupCount and those above a row with a total.
int32_t GroupLevels(Tfr4RepBuilder& b, int32_t groupCount) {
  int32_t levels = 0;
  for (int32_t i = 0; i < b.Rows.Count(); ++i)
    if (b.RowHasTotal(i + 1) || i < groupCount) levels = i + 1;
  return levels;
}

}  // namespace

void Tfr4RepBuilder::AddGroupHeaders() {
  TOLAPRepParams& params = OLAPRepParams();
  NextLeft = 0;
  const int32_t groupCount = params.FGroupCount;
  const int32_t levels = GroupLevels(*this, groupCount);
  for (int32_t i = 0; i < levels; ++i) {
    if (!(RowHasTotal(i + 1) || i < groupCount)) continue;
    const std::string name = SystemName(Rows[i], 0);
    TGraphBand* band = FindOrMakeBand(Format("GroupHeader_%s", {name}), graphband::kGroupHeader);
    band->Condition = Format("%s.\"%s\"", {std::string(kSqlDataSet), name});
    if (i >= groupCount) {
      band->Height = 0;
      continue;
    }
    params.FFontSize += 2;
    params.FRowHeight += 2;
    ScopeExit restore([&params] {
      params.FFontSize -= 2;
      params.FRowHeight -= 2;
    });
    TGraphMemo* memo = NewMemo(*band, "mem" + name);
    memo->FontBold = true;
    memo->Width = Page().RightUnits() - memo->Left;
    memo->Text = Format("[%s]", {band->Condition});
    NextLeft += kGroupIndent;
  }
}

void Tfr4RepBuilder::AddTotalsRow(TGraphBand& band) {
  const int32_t saved = NextLeft;
  ScopeExit restore([this, saved] { NextLeft = saved; });
  NextLeft = kFooterLeft;
  const std::string dataSet = kSqlDataSet;
  for (int32_t level = OLAPRepParams().FGroupCount; level < Rows.Count(); ++level) {
    TColInfo& info = InfoOf(Rows, level);
    const std::string field = info.Field ? info.Field->FFieldName : Rows[level];
    TGraphMemo* memo = NewMemo(band, Format("memDim_%s_%s", {band.Name, field}));
    memo->Width = info.Width;
    memo->Text = Format("[%s.\"%s\"]", {dataSet, field});
    NextLeft += info.Width;
  }
  for (int32_t f = 0; f < Facts.Count(); ++f) {
    TColInfo& info = InfoOf(Facts, f);
    const std::string field = info.Field ? info.Field->FFieldName : Facts[f];
    TGraphMemo* memo = NewMemo(band, Format("memTot_%s_%s", {band.Name, field}));
    memo->Width = info.Width;
    memo->Text = Format("[SUM(<%s.\"%s\">,%s)]", {dataSet, field, std::string(kSqlBodyBand)});
    FormatFact(*memo);
    NextLeft += info.Width;
  }
}

int32_t Tfr4RepBuilder::MemoLevel(const TGraphMemo& memo) {
  const size_t open = memo.Text.find('"');
  if (open == std::string::npos) return -1;
  const size_t close = memo.Text.find('"', open + 1);
  if (close == std::string::npos) return -1;
  return AxisFieldNames(2).IndexOf(memo.Text.substr(open + 1, close - open - 1));
}

void Tfr4RepBuilder::AddGroupFooters() {
  const int32_t groupCount = OLAPRepParams().FGroupCount;
  const std::string dataSet = kSqlDataSet;
  for (int32_t i = GroupLevels(*this, groupCount) - 1; i >= 0; --i) {
    const std::string name = Format("GroupFooter_%s", {SystemName(Rows[i], 0)});
    if (!RowHasTotal(i + 1)) {
      if (i < groupCount) FindOrMakeBand(name, graphband::kGroupFooter)->Height = 0;
      continue;
    }
    TGraphBand* band = FindOrMakeBand(name, graphband::kGroupFooter);
    AddTotalsRow(*band);
    const std::string bandField = band->Name.substr(std::string(kGroupFooterPrefix).size());
    const int32_t level = AxisFieldNames(2).IndexOf(bandField);
    // Deeper row memos are hidden; the nearest of them carries the totals word.
    TGraphMemo* nearest = nullptr;
    int32_t nearestLevel = 0;
    for (auto& object : band->Objects) {
      auto* memo = dynamic_cast<TGraphMemo*>(object.get());
      if (!memo) continue;
      const int32_t memoLevel = MemoLevel(*memo);
      memo->Visible = memoLevel <= level;
      if (memoLevel > level && (!nearest || memoLevel < nearestLevel)) {
        nearest = memo;
        nearestLevel = memoLevel;
      }
    }
    if (nearest) {
      nearest->Visible = true;
      nearest->FontBold = true;
      nearest->Text = RowHasTotal(level + 2) && level + 1 < groupCount
                          ? Format("%s ([%s.\"%s\"])", {TotalsWord, dataSet, bandField})
                          : TotalsWord;
    }
  }
}

void Tfr4RepBuilder::AddFooters() {
  if (!RowHasTotal(0)) return;
  TGraphBand* band = FindOrMakeBand("TableFooter", graphband::kMasterFooter);
  AddTotalsRow(*band);
  const int32_t last = Rows.Count() - 1;
  for (auto& object : band->Objects) {
    auto* memo = dynamic_cast<TGraphMemo*>(object.get());
    if (!memo || memo->Name.rfind("memDim_", 0) != 0) continue;
    memo->Visible = MemoLevel(*memo) == last;
    if (memo->Visible) memo->Text = TotalsWord;
  }
}

// --- the document's life

void Tfr4RepBuilder::LoadReportData(const std::string& text) {
  FillLists(false);
  // A report not designed yet stores no document: it is built when shown.
  if (Trim(text).empty()) {
    ResetReport();
    return;
  }
  document_.LoadFromText(text);
  striped_ = dynamic_cast<TGraphMemo*>(document_.FindObject(kStriped));
  if (document_.Pages.empty()) ResetReport();
}

std::string Tfr4RepBuilder::GetReportData() { return document_.SaveToText(); }

void Tfr4RepBuilder::PrepareReport() {
  document_.ClearDataSets();
  document_.RegisterDataSet(kSqlDataSet, dataSet_.get());
}

void Tfr4RepBuilder::ShowReport() {
  if (!BindData(true)) return;
  PrepareReport();
  document_.Settings = FormatSettings();
  document_.PrepareReport();
  if (OnShow) OnShow(document_);
}

void Tfr4RepBuilder::Design() {
  const bool used = UseReportFilters;
  UseReportFilters = false;
  ScopeExit restore([this, used] { UseReportFilters = used; });
  if (!BindData(true)) return;
  if (!OnDesign) return;
  OnDesign(*this);
  UseReportFilters = true;
  if (!used) MakeSQL(true, true, false);
  bool saved = false;
  SaveReport(GetFileName(), false, saved);
}

std::string Tfr4RepBuilder::GetWebReportData() {
  TGraphReport copy;
  copy.LoadFromText(document_.SaveToText());
  copy.VersionNo = document_.VersionNo;
  // The copy runs its own query over the database the web side names.
  auto data = std::make_unique<TGraphPage>();
  data->Name = "Data";
  copy.Pages.insert(copy.Pages.begin(), std::move(data));
  TGraphBand* objects = copy.Pages.front()->AddBand("DataObjects", graphband::kMasterData);
  const bool used = UseReportFilters;
  UseReportFilters = true;
  ScopeExit restore([this, used] { UseReportFilters = used; });
  MakeSQL(false, true, false);
  auto add = [objects](const char* className, const std::string& name, std::map<std::string, std::string> properties) {
    auto object = std::make_unique<TGraphStoredObject>(className);
    object->Name = name;
    object->Band = objects;
    object->Extra = std::move(properties);
    objects->Objects.push_back(std::move(object));
  };
  add(kDatabaseClass, "ADODatabase1",
      {{"DatabaseName", GraphQuotedText("[DatabaseName]")}, {"LoginPrompt", "False"}, {"Connected", "False"}});
  add(kQueryClass, kSqlDataSet,
      {{"UserName", GraphQuotedText(kSqlDataSet)},
       {"Database", GraphQuotedText("ADODatabase1")},
       {"CloseDataSource", "True"},
       {"BCDToCurrency", "False"},
       {"KeepDuplicateParams", "True"},
       {"CommandTimeout", std::to_string(kWebQueryTimeOut)},
       {"LockType", GraphQuotedText("ReadOnly")},
       {"SQL", GraphQuotedText(SQLText)}});
  return copy.SaveToText();
}

// --- the rows

TStringList& Tfr4RepBuilder::AxisFieldNames(int32_t axis) {
  const TStringList* list = axis == 1 ? &Facts : axis == 2 ? &Rows : axis == 3 ? &Columns : nullptr;
  if (!list) throw Exception("AxisFieldNames: unknown DimAxis");
  axisNames_.Clear();
  for (int32_t i = 0; i < list->Count(); ++i) {
    TColInfo& info = InfoOf(*list, i);
    if (info.DimModifier != dm_none && info.Field)
      axisNames_.Add(info.Field->FFieldName);
    else
      axisNames_.Add(SystemName((*list)[i], axis == 1 ? 2 : 1));
  }
  return axisNames_;
}

std::vector<std::string> Tfr4RepBuilder::FillAxisFieldNames() {
  RowNames.Assign(AxisFieldNames(2));
  ColumnNames.Assign(AxisFieldNames(3));
  FactNames.Assign(AxisFieldNames(1));
  std::vector<std::string> names;
  for (const TStringList* list : {&RowNames, &ColumnNames, &FactNames})
    for (int32_t i = 0; i < list->Count(); ++i) names.push_back((*list)[i]);
  return names;
}

bool Tfr4RepBuilder::AxisNamesChanged() {
  return !FactNames.Equals(AxisFieldNames(1)) || !ColumnNames.Equals(AxisFieldNames(3)) ||
         !RowNames.Equals(AxisFieldNames(2));
}

std::unique_ptr<TVQ7dbSQL> Tfr4RepBuilder::NewSQLDriver(int32_t& extBaseConf) {
  const TSqlReportSettings settings = SqlHost().SqlSettings();
  std::string user, password;
  if (settings.ExecSQLRepOnServ) {
    TReferentCollection* servers = CollectionByRefNo(kReportServersRefNo);
    auto* server = servers ? servers->Find<TVQReportServer>(settings.ServerIdent) : nullptr;
    if (!server) throw Exception(Format("Report server %d not found", {settings.ServerIdent}));
    extBaseConf = server->FExtBaseConf.Value();
    user = server->FExtBaseName;
    password = server->FExtBasePass.Value();
  } else {
    TReferentCollection* roles = CollectionByRefNo(kRolesRefNo);
    auto* role = roles ? roles->Find<TRole>(CurrentManUser().FRole) : nullptr;
    if (!role) throw Exception(Format("Role %d not found", {CurrentManUser().FRole}));
    extBaseConf = role->FExtBaseConf.Value();
    user = role->FSQLUserName;
    password = role->FSQLPassword.Value();
  }
  std::unique_ptr<TVQ7dbSQL> driver = CreateSQLBase(extBaseConf, settings.SQLServerLink);
  driver->SetConnectionParam("User ID", user);
  driver->SetConnectionParam("Password", password);
  return driver;
}

TVQ7dbSQL& Tfr4RepBuilder::GetSQLDriver() {
  if (!sqlDriver_) sqlDriver_ = NewSQLDriver(ExtBaseConf);
  return *sqlDriver_;
}

TMemoryTable Tfr4RepBuilder::RunOnServer(const std::string& text, const std::string& mode) {
  return SQLExecOnServer(calls_, RefServerName, text, mode);
}

std::vector<std::string> Tfr4RepBuilder::GenerateLines(const std::vector<std::string>& fieldNames) {
  Tvq7OlapCube* cube = SqlHost().ReportCube();
  std::vector<std::string> names = fieldNames;
  std::vector<std::string> lines;
  TSQLOLAPQueryGenerator generator;
  generator.Generate(ExtBaseConf, &GetSQLDriver(), lines, names, CubeViewName(cube), cube,
                     SqlHost().ReportFilterItems());
  return lines;
}

bool Tfr4RepBuilder::MakeSQL(bool fetch, bool run, bool silent) {
  try {
    data_.reset();
    dataSet_->Bind(nullptr);
    TVQ7dbSQL& driver = GetSQLDriver();
    Tvq7OlapCube* cube = SqlHost().ReportCube();
    const std::string script = cube->GetSQLScript();
    if (!Trim(script).empty()) RunOnServer(script, "1");
    const std::vector<std::string> names = FillAxisFieldNames();
    TFilterItems* filters = SqlHost().ReportFilterItems();
    if (UseReportFilters) {
      SqlHost().RemakeFilterItems();
      for (int32_t i = 0; filters && i < filters->Count(); ++i) filters->FilterItem(i)->SetPlaceholders();
    }
    std::vector<std::string> lines;
    {
      ScopeExit empty([this, filters] {
        if (UseReportFilters && filters) filters->Clear();
      });
      lines = GenerateLines(names);
    }
    std::string text = "--" + driver.PrefixName;
    for (const std::string& line : lines) text += "\r\n" + line;
    SQLText = UpperCase(text);
    for (int32_t i = 0; filters && i < filters->Count(); ++i) {
      TFilterItem* item = filters->FilterItem(i);
      if (!item->Dim || (item->Dim->FFieldType != oftDateTime && item->Dim->FFieldType != oftDate)) continue;
      TDateTime from{}, to{};
      if (auto* dateTime = ObjectAs<TDateTimeFilterItem>(item)) {
        from = dateTime->FStartDateTime;
        to = dateTime->FEndDateTime;
      } else if (auto* date = ObjectAs<TDateFilterItem>(item)) {
        from = date->FStartDate;
        to = date->FEndDate;
      } else {
        continue;
      }
      const TFormatSettings& settings = FormatSettings();
      SQLText = ReplaceSelectKeyword(SQLText,
                                     UpperCase("SELECT '" + DateTimeToStr(from, settings) + "' AS VQStartDateTime, '" +
                                               DateTimeToStr(to, settings) + "' AS VQEndDateTime, "));
      break;
    }
    if (SQLText.find("VQENDDATETIME") == std::string::npos)
      SQLText = ReplaceSelectKeyword(
          SQLText, UpperCase("SELECT '00.00.00 00:00:00' AS VQStartDateTime, '00.00.00 00:00:00' AS VQEndDateTime, "));
    if (run) {
      data_ = std::make_unique<TMemoryTable>(RunOnServer(SQLText, fetch ? "0" : "2"));
      DataFetched = fetch;
    }
    LastError.clear();
    return fetch;
  } catch (const std::exception& e) {
    if (silent)
      LastError = e.what();
    else
      Host().ShowError(e.what());
    return false;
  }
}

TMemoryTable* Tfr4RepBuilder::GetData(bool fetch, bool silent) {
  if (!SqlHost().HasReportData()) return nullptr;
  if (!data_ || AxisNamesChanged()) DataFetched = MakeSQL(fetch, true, silent);
  return data_.get();
}

bool Tfr4RepBuilder::BindData(bool fetch) {
  TMemoryTable* rows = GetData(fetch, false);
  dataSet_->Bind(rows);
  return rows != nullptr;
}

std::string Tfr4RepBuilder::GetReportSQL(bool dateParameters) {
  GetSQLDriver();
  const std::vector<std::string> names = FillAxisFieldNames();
  TFilterItem* dated = nullptr;
  std::string* from = nullptr;
  std::string* to = nullptr;
  TFilterItems* filters = SqlHost().ReportFilterItems();
  for (int32_t i = 0; dateParameters && filters && i < filters->Count() && !dated; ++i) {
    TFilterItem* item = filters->FilterItem(i);
    if (auto* dateTime = ObjectAs<TDateTimeFilterItem>(item)) {
      from = &dateTime->FStartParameter;
      to = &dateTime->FEndParameter;
    } else if (auto* time = ObjectAs<TTimeFilterItem>(item)) {
      from = &time->FStartParameter;
      to = &time->FEndParameter;
    } else if (auto* date = ObjectAs<TDateFilterItem>(item)) {
      from = &date->FStartParameter;
      to = &date->FEndParameter;
    } else {
      continue;
    }
    dated = item;
    *from = ":DateFrom";
    *to = ":DateTo";
  }
  ScopeExit clear([&] {
    if (dated) from->clear(), to->clear();
  });
  std::string text;
  for (const std::string& line : GenerateLines(names)) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

// --- the program's report

namespace {

class TSqlReportProgramHost : public TOlapReportHost<ISqlReportHost> {
 public:
  TSqlReportProgramHost(TOlapReport& report, std::function<TSqlReportSettings()> settings)
      : TOlapReportHost(report), settings_(std::move(settings)) {}

  bool HasReportData() override { return dynamic_cast<TvqOLAPReport*>(&report_) != nullptr; }
  Tvq7OlapCube* ReportCube() override {
    auto* report = dynamic_cast<TvqOLAPReport*>(&report_);
    if (!report) throw EOlapReportError("The report has no cube of the reference data");
    return report->GetCube();
  }
  TFilterItems* ReportFilterItems() override { return report_.FilterItems(); }
  void RemakeFilterItems() override { MakeReportFilterItems(report_); }
  int32_t StripeColour() override { return report_.GetRepParams()->FSBackgound.Value(); }
  TSqlReportSettings SqlSettings() override {
    TSqlReportSettings settings = settings_ ? settings_() : TSqlReportSettings{};
    settings.ServerIdent = ConnectedOlapServerHook();
    return settings;
  }

 private:
  std::function<TSqlReportSettings()> settings_;
};

class TSqlOlapBuilder : public TOlapReportBuilder {
 public:
  Tfr4RepBuilder& Builder() { return builder_; }
  TSqlOlapBuilder(TOlapReport& report, std::function<TSqlReportSettings()> settings)
      : host_(report, std::move(settings)), builder_(host_, report.Context().Calls) {
    TUserDialogs& dialogs = report.Dialogs();
    builder_.OnShow = [&dialogs](TGraphReport& document) { ShowReportDocument(dialogs, document); };
    builder_.OnDesign = [&dialogs](Tfr4RepBuilder& builder) { dialogs.RunModal(&RunSqlReportDesigner, builder, dialogs); };
  }
  void Clear() override { builder_.ClearReport(); }
  std::string LayoutText() override { return builder_.GetReportData(); }
  void SetLayoutText(const std::string& text) override { builder_.LoadReport(text); }
  void CreateDefaultLayout() override { builder_.Build(); }
  void PrepareLayoutForSave() override { builder_.CaptionsToNames(); }
  void RestoreLayoutAfterSave() override { builder_.NamesToCaptions(); }
  void LoadCubeTree(TStream&) override {}
  void ShowReport() override { builder_.Preview(); }
  void Print(TStream* stream, bool rebuild, bool withReport, int32_t& result) override {
    bool outcome = result != 0;
    builder_.RunFromEngine(stream, rebuild, outcome, withReport);
    result = outcome ? 1 : 0;
  }
  void CubeStructChanged() override {}

 private:
  TSqlReportProgramHost host_;
  Tfr4RepBuilder builder_;
};

}  // namespace

void MakeReportFilterItems(TOlapReport& report) { report.RebuildFilterItems(); }

Tfr4RepBuilder* SqlReportBuilderOf(TOlapReportBuilder& builder) {
  auto* sql = dynamic_cast<TSqlOlapBuilder*>(&builder);
  return sql != nullptr ? &sql->Builder() : nullptr;
}

std::unique_ptr<ISqlReportHost> MakeSqlReportHost(TOlapReport& report, std::function<TSqlReportSettings()> settings) {
  return std::make_unique<TSqlReportProgramHost>(report, std::move(settings));
}

std::unique_ptr<TOlapReportBuilder> MakeSqlReportBuilder(TOlapReport& report,
                                                         std::function<TSqlReportSettings()> settings) {
  return std::make_unique<TSqlOlapBuilder>(report, std::move(settings));
}

void RegisterSqlReportBuilder(std::function<TSqlReportSettings()> settings) {
  RegisterOlapReportBuilder(rtFR4, [settings](TOlapReport& report) { return MakeSqlReportBuilder(report, settings); });
}

}  // namespace vq
