#include "olap/report/repbuildercommon.h"

#include "olap/cube/cubemodel.h"
#include "olap/report/olaprepglobs.h"
#include "print/graph/graphreport.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

// System colours have the high bit set.
int32_t ReportColourToRgb(int32_t colour, int32_t fallback) {
  if (colour < 0 || colour == kNoColour) return fallback;
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void ApplyReportFont(TGraphMemo& memo) {
  const TOLAPRepParams& params = OLAPRepParams();
  if (params.FFontSize > 0) memo.FontSize = params.FFontSize;
  if (!params.FFontName.empty()) memo.FontName = params.FFontName;
  memo.FontBold = params.FFontStyle.Contains(fsBold);
  memo.FontItalic = params.FFontStyle.Contains(fsItalic);
  memo.FontUnderline = params.FFontStyle.Contains(fsUnderline);
  memo.FontStrikeOut = params.FFontStyle.Contains(fsStrikeOut);
  // The window text colour of the defaults is black on paper.
  memo.FontColor = ReportColourToRgb(params.FFontColor.Value(), 0);
  memo.Charset = params.FCharSet.Value();
}

VQ_BEGIN_CLASS(TColInfo)
VQ_END_CLASS

TfrCommonRepBuilder::TfrCommonRepBuilder(IReportBuilderHost& host) : host_(host) {}

TfrCommonRepBuilder::~TfrCommonRepBuilder() { FreeInfos(); }

void TfrCommonRepBuilder::FreeInfos() {
  for (TStringList* list : {&Rows, &Facts, &Outer, &Columns}) {
    for (int i = 0; i < list->Count(); ++i) delete ObjectAs<TColInfo>(list->Objects(i));
    list->Clear();
  }
}

TColInfo& TfrCommonRepBuilder::InfoOf(const TStringList& list, int index) {
  auto* info = ObjectAs<TColInfo>(list.Objects(index));
  if (!info) throw Exception("The field list holds no column information");
  return *info;
}

bool TfrCommonRepBuilder::FillLists(bool useNames) {
  tdCubeStruct& cube = host_.CubeStruct();
  // The structure frees what a previous fill put in (our column records).
  cube.FillFieldLists(useNames || host_.UseSystemNames(), Facts, Outer, Columns, Rows);
  const TOLAPRepParams& params = OLAPRepParams();
  for (TStringList* list : {&Rows, &Facts, &Outer, &Columns})
    for (int i = 0; i < list->Count(); ++i) {
      auto* field = ObjectAs<tdCubeField>(list->Objects(i));
      auto info = std::make_unique<TColInfo>();
      info->Field = field;
      info->Width = field && field->FWidth != 0 ? field->FWidth : params.FColWidth;
      if (auto* dim = ObjectAs<tdCubeDim>(field)) {
        info->DimModifier = dim->FDimModifier;
        info->Charset = host_.DictionaryCharset(SameText(std::string_view(dim->FSrcName).substr(0, 3), "Alt"));
      } else {
        info->Charset = host_.DictionaryCharset(false);
      }
      list->PutObject(i, info.release());
    }
  // The report prints what the pivot shows.
  RowDepth = cube.ShownLevels(daVertDim);
  ColDepth = cube.ShownLevels(daHorDim);
  FactCount = Facts.Count();
  TOLAPRepParams& working = OLAPRepParams();
  if (working.FGroupCount > RowDepth - 1) working.FGroupCount = RowDepth - 1;
  CrossMode = ColDepth > 0;
  return CrossMode;
}

void TfrCommonRepBuilder::SetWords() {
  TotalsWord = host_.UseSystemNames() ? "Totals" : host_.CubeText(kTextTotals, "Totals");
  GroupWord = host_.CubeText(kTextGroup, "GROUP");
}

void TfrCommonRepBuilder::Build() {
  ClearReport();
  FillLists(host_.UseSystemNames());
  if (RowDepth <= 0) return;  // no row level: the document stays empty
  SetWords();
  TOLAPRepParams& params = OLAPRepParams();
  params.FRowHeight = RoundUpTo4(params.FRowHeight);
  params.FColWidth = RoundUpTo4(params.FColWidth);
  PrepareReport();
  NextTop = kFirstBandTop;
  if (CrossMode) {
    BuildCrossReport();
  } else {
    AddReportTitle(false);
    AddPageHeader();
    AddTableHeader();
    AddGroupHeaders();
    AddTableBody();
    AddTotalsBand();
    // Levels below GroupCount print as groups, the rest as columns.
    NextLeft = kFirstColumnLeft;
    for (int level = params.FGroupCount; level <= RowDepth - 1; ++level) {
      TColInfo& info = InfoOf(Rows, level);
      AddColumn(Rows[level], 2, info);
      NextLeft += info.Width;
    }
    AddGroupFooters();
    AddTotalsCaption();
    const int32_t savedLeft = NextLeft;
    for (int i = 0; i < Facts.Count(); ++i) {
      TColInfo& info = InfoOf(Facts, i);
      AddColumn(Facts[i], 1, info);
      NextLeft += info.Width;
    }
    NextTop += params.FRowHeight + 40;
    NextLeft = savedLeft;
    AddFooters();
    AddPageFooter();
  }
  host_.SetVersionNo(kReportVersionNo);
  NamesToCaptions();
}

void TfrCommonRepBuilder::LoadReport(const std::string& text) {
  FillLists(host_.UseSystemNames());
  CrossMode = ColDepth > 0;
  ColumnTotals = HasColumnTotals();
  SetWords();
  LoadReportData(text);
  NamesToCaptions();
}

void TfrCommonRepBuilder::RunFromEngine(TStream* data, bool rebuild, bool& result, bool design) {
  UseReportFilters = rebuild;
  if (data) {
    data->Seek(0, soBeginning);
    LoadCubeData(*data);
  }
  if (rebuild)
    Build();
  else
    LoadReport(GetReportData());
  host_.SetDocumentFlag();
  if (design) {
    ApplyLanguage();
    result = DesignReport();
  } else {
    Preview();
  }
}

void TfrCommonRepBuilder::SaveReport(std::string name, bool ask, bool& saved) {
  saved = false;
  if (host_.HidesSaveButton()) ask = true;
  if (ask || name.empty() || host_.IsNewReport()) {
    host_.SetNewReport(true);
    for (;;) {
      if (name.empty()) name = OLAPRepParams().FReportTitle;
      if (!host_.AskReportName(name)) return;
      if (!host_.ReportNameInUse(name)) break;
      host_.ShowError(host_.CubeText(kTextNameInUse, "This report name is alredy in use! Please, enter other name."));
    }
    host_.SetRepName(name);
  }
  host_.SetReportData(GetReportData(), GetWebReportData());
  host_.TakeEngineStructure();
  host_.CubeStruct().FCaption = host_.RepName();
  AfterSave(name);
  host_.StoreReport(ask);
  NamesToCaptions();
  host_.SetNewReport(false);
  saved = true;
}

void TfrCommonRepBuilder::Preview() {
  SetModalPreview(true);
  SetModifyPrepared(false);
  ShowReport();
}

bool TfrCommonRepBuilder::DesignReport() {
  SetFileName(host_.RepName());
  SetModified(true);
  Design();
  return !host_.IsNewReport() && !GetModified();
}

bool TfrCommonRepBuilder::GetVariable(const std::string& name, std::string& value) {
  if (SameText(name, "Report Title")) {
    value = host_.ReportTitle();
    return true;
  }
  if (SameText(name, "Filter")) {
    value = host_.FilterText();
    return true;
  }
  return false;
}

ICubeField* TfrCommonRepBuilder::FindField(const std::string& text, int32_t kind) {
  tdCubeStruct& cube = host_.CubeStruct();
  auto search = [&](tdCubeFields* fields) -> tdCubeField* {
    int index = fields->IndexOfName(text);
    if (index < 0) index = fields->IndexOfCaption(text);
    return index < 0 ? nullptr : fields->Field(index);
  };
  tdCubeField* found = nullptr;
  if (kind == 0 || kind == 1) found = search(cube.Dims());
  if (!found && (kind == 0 || kind == 2)) found = search(cube.Facts());
  return found;
}

std::string TfrCommonRepBuilder::SystemName(const std::string& text, int32_t kind) {
  ICubeField* field = FindField(text, kind);
  return field ? UpperCase(field->GetFieldName()) : text;
}

bool TfrCommonRepBuilder::HasTotal(const std::string& text) {
  tdCubeDims* dims = host_.CubeStruct().Dims();
  int index = dims->IndexOfName(text);
  if (index < 0) index = dims->IndexOfCaption(text);
  return index >= 0 && dims->Dim(index)->FDimFlags.Contains(dfTotal);
}

// The engine adds one totals column, when the first column level asks for
// totals (the pivot window's switch sets it there), whatever the deeper
// levels say.
bool TfrCommonRepBuilder::HasColumnTotals() { return ColDepth >= 1 && Columns.Count() > 0 && HasTotal(Columns[0]); }

bool TfrCommonRepBuilder::RowHasTotal(int32_t level) {
  if (level < 0 || level >= Rows.Count()) return false;
  return HasTotal(Rows[level]);
}

void TfrCommonRepBuilder::ApplyLanguage() {
  const std::string extension = host_.DictionaryExtension();
  if (!extension.empty()) LoadLanguage(extension.substr(1));
}

}  // namespace vq
