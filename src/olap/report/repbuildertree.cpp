#include "olap/report/repbuildertree.h"

#include <algorithm>

#include "olap/cube/cubemodel.h"
#include "olap/report/olaprepglobs.h"
#include "rtl/format.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// View flags of the stored documents.
constexpr int32_t kViewFlag = 0x40;
constexpr int32_t kBandNewFlags = 48;
constexpr int32_t kBandStretched = 1;
constexpr int32_t kBandFirstPage = 16;
constexpr int32_t kBandEveryPage = 0x40;
constexpr int32_t kMemoGroupFlag = 8;
constexpr int32_t kOverlay = 13;
constexpr int32_t kMemoNotLastLevel = 0x20;
// Frame masks of the cross report's cells.
constexpr int32_t kFrameLastLevel = 5;
constexpr int32_t kFrameUpperLevel = 4;
constexpr int32_t kFrameGroupTotal = 7;

bool ReadNumber(const std::string& text, double& value) {
  TFormatSettings dot;
  dot.DecimalSeparator = '.';
  return TryStrToFloat(Trim(text), value, dot);
}

}  // namespace

TfrRepBuilder::TfrRepBuilder(IReportBuilderHost& host) : TfrCommonRepBuilder(host) {
  document_.OnGetValue = [this](const std::string& name, TGraphValue& value) { return GetValue(name, value); };
}

TfrRepBuilder::~TfrRepBuilder() = default;

TGraphPage& TfrRepBuilder::Page() {
  if (document_.Pages.empty()) document_.AddPage();
  return *document_.Pages.front();
}

// --- making objects

TGraphMemo* TfrRepBuilder::NewMemo(int32_t x, int32_t y) {
  const TOLAPRepParams& params = OLAPRepParams();
  TGraphPage& page = Page();
  if (x == 0) x = page.LeftUnits();
  TGraphBand* band = nullptr;
  for (auto& b : page.Bands)
    if (y >= b->Top && y < b->Top + std::max(1, b->Height)) band = b.get();
  if (!band)
    band = page.Bands.empty() ? page.AddBand(document_.UniqueName("bnd"), graphband::kMasterData)
                              : page.Bands.back().get();
  auto* memo = band->Add<TGraphMemo>("");
  memo->Left = RoundUpTo4(x);
  memo->Top = RoundUpTo4(y);
  memo->Width = params.FColWidth;
  memo->Height = params.FRowHeight;
  ApplyReportFont(*memo);
  return memo;
}

TGraphMemo* TfrRepBuilder::NewFieldMemo(const std::string& text, int32_t x, int32_t kind, int32_t width) {
  TGraphMemo* memo = NewMemo(x, NextTop);
  memo->Flags |= kViewFlag;
  auto unique = [this](const std::string& base) {
    return document_.FindObject(base) ? document_.UniqueName(base) : base;
  };
  if (kind == 0) {
    if (!text.empty()) memo->Text = text;
    memo->Name = unique("mem");
  } else {
    memo->Name = unique("memFld" + SystemName(text, 0));
    memo->Text = "[" + UpperCase(text) + "]";
    if (kind == 1) {
      memo->Format = kFactFormat;
      memo->HideZeros = true;
      memo->Align = TGraphAlign::Right;
      if (CrossMode) memo->FrameTyp = graphframe::kAll;
    }
  }
  if (width >= 0) memo->Width = width;
  return memo;
}

TGraphBand* TfrRepBuilder::NewBand(const std::string& name, int32_t type) {
  const std::string wanted = "bnd" + name;
  TGraphBand* band = Page().AddBand(
      document_.FindBand(wanted) || document_.FindObject(wanted) ? document_.UniqueName(wanted) : wanted, type);
  band->Flags = kBandNewFlags | (CrossMode ? 0 : kBandStretched);
  band->DataSet = name;
  band->Top = NextTop;
  band->Height = OLAPRepParams().FRowHeight;
  return band;
}

// --- the list report

void TfrRepBuilder::AddReportTitle(bool rebuild) {
  if (rebuild) NextTop = kFirstBandTop;
  const TOLAPRepParams& params = OLAPRepParams();
  TGraphPage& page = Page();
  TGraphBand* band = document_.FindBand("bndReportTitle");
  if (!band) band = NewBand("ReportTitle", graphband::kReportTitle);
  const int32_t oldBottom = band->Top + band->Height;
  const int32_t oldHeight = band->Height;
  auto* title = dynamic_cast<TGraphMemo*>(document_.FindObject("memReportTitle"));
  if (!title) {
    title = NewFieldMemo("", 0, 0);
    title->Name = "memReportTitle";
  }
  title->Align = TGraphAlign::Center;
  title->Text = "[Report Title]";
  title->FontSize = params.FFontSize * 3 / 2;
  title->FontBold = true;
  title->Left = page.LeftUnits();
  title->Top = band->Top;
  title->Width = page.RightUnits() - page.LeftUnits();
  const int32_t lines = std::max<int32_t>(1, std::count(title->Text.begin(), title->Text.end(), '\n') + 1);
  title->Height = RoundUpTo4(params.FRowHeight * 3 / 2 * lines);
  NextTop = band->Top + title->Height;
  int32_t filterHeight = 0;
  if (Host().FilterCount() > 0) {
    auto* filter = dynamic_cast<TGraphMemo*>(document_.FindObject("memFilter"));
    if (!filter) {
      filter = NewFieldMemo("", 0, 0);
      filter->Name = "memFilter";
    }
    filter->Align = TGraphAlign::Center;
    filter->FontSize = params.FFontSize * 3 / 2;
    filter->Text = "[Filter]";
    filter->Left = page.LeftUnits();
    filter->Top = NextTop;
    filter->Width = title->Width;
    filter->Height = RoundUpTo4(params.FRowHeight * 3 / 2 * Host().FilterCount());
    filter->Stretch = TGraphStretch::smActualHeight;
    filterHeight = filter->Height;
  }
  const int32_t newHeight = RoundUpTo4(NextTop - band->Top + filterHeight);
  NextTop += filterHeight;
  if (rebuild)
    for (auto& b : page.Bands)
      if (b.get() != band && b->Top >= oldBottom) {
        const int32_t shift = RoundUpTo4(newHeight - oldHeight);
        b->Top += shift;
        for (auto& object : b->Objects) object->Top += shift;
      }
  NextTop += 40;
  band->Height = newHeight;
}

void TfrRepBuilder::AddPageHeader() {
  const TOLAPRepParams& params = OLAPRepParams();
  TGraphBand* band = NewBand("PageHeader", graphband::kPageHeader);
  band->Flags &= ~kBandFirstPage;
  const int32_t right = Page().RightUnits();
  TGraphMemo* title = NewFieldMemo("[Report Title]", 0, 0);
  title->Name = document_.FindObject("PageTitle") ? document_.UniqueName("PageTitle") : "PageTitle";
  title->Align = TGraphAlign::Center;
  title->Width = right - params.FColWidth - title->Left;
  TGraphMemo* pageNo = NewFieldMemo("[PAGE#]", right - params.FColWidth, 0);
  pageNo->Name = document_.FindObject("PageNo") ? document_.UniqueName("PageNo") : "PageNo";
  NextTop += params.FRowHeight + 40;
}

void TfrRepBuilder::AddTableHeader() {
  TableHeaderBand = NewBand("TableHeader", graphband::kMasterHeader);
  TableHeaderBand->Flags |= kBandEveryPage;
  NextTop += OLAPRepParams().FRowHeight + 40;
}

void TfrRepBuilder::AddGroupHeaders() {
  TOLAPRepParams& params = OLAPRepParams();
  NextLeft = Page().LeftUnits();
  params.FFontSize += 2;
  params.FRowHeight += 2;
  for (int i = 0; i < params.FGroupCount && i < Rows.Count(); ++i) {
    NewBand(SystemName(Rows[i], 0), graphband::kMasterData);
    TGraphMemo* memo = NewFieldMemo(Rows[i], NextLeft, 2, Page().RightUnits() - NextLeft);
    memo->FontBold = true;
    memo->Flags |= kMemoGroupFlag;
    NextTop += RoundUpTo4(params.FRowHeight + 40);
    NextLeft += 20;
  }
  params.FFontSize -= 2;
  params.FRowHeight -= 2;
}

void TfrRepBuilder::AddTableBody() {
  const TOLAPRepParams& params = OLAPRepParams();
  TableBodyBand = NewBand("Table_Body", graphband::kDetailData);
  std::string rows;
  for (int level = params.FGroupCount; level <= RowDepth - 1 && level < Rows.Count(); ++level)
    rows += (rows.empty() ? "" : ";") + Rows[level];
  TableBodyBand->DataSet = rows;
  NextTop += params.FRowHeight + 40;
}

void TfrRepBuilder::AddTotalsBand() {
  TotalsBand = RowHasTotal(OLAPRepParams().FGroupCount) ? NewBand("FTable", graphband::kDetailFooter) : nullptr;
}

void TfrRepBuilder::AddColumn(const std::string& text, int32_t kind, TColInfo& info) {
  const int32_t savedTop = NextTop;
  NextTop = TableHeaderBand->Top;
  TGraphMemo* header = NewFieldMemo(text, NextLeft, 0, info.Width);
  header->Align = TGraphAlign::Center;
  NextTop = TableBodyBand->Top;
  NewFieldMemo(text, NextLeft, kind, info.Width)->Charset = info.Charset;
  if (kind == 1 && TotalsBand) {
    NextTop = TotalsBand->Top;
    NewFieldMemo(text, NextLeft, 1, info.Width)->FontBold = true;
  }
  NextTop = savedTop;
}

void TfrRepBuilder::AddTotalsCaption() {
  if (!TotalsBand || RowDepth - 1 < 0 || RowDepth - 1 >= Rows.Count()) return;
  const int32_t width = InfoOf(Rows, RowDepth - 1).Width;
  const int32_t savedTop = NextTop;
  NextTop = TotalsBand->Top;
  NewFieldMemo(TotalsWord, NextLeft - width, 0, width)->FontBold = true;
  NextTop = savedTop;
}

void TfrRepBuilder::AddFooters() {
  const TOLAPRepParams& params = OLAPRepParams();
  const int32_t left = Page().LeftUnits();
  for (int i = params.FGroupCount - 1; i >= 0; --i) {
    if (!RowHasTotal(i)) continue;
    NewBand("F" + SystemName(Rows[i], 0), graphband::kMasterFooter);
    const int32_t x = left + 20 * i;
    TGraphMemo* caption = NewFieldMemo(i > 0 ? "([Group Total]):" : "", x, 0, NextLeft - x);
    caption->FontBold = true;
    int32_t factX = NextLeft;
    for (int f = 0; f < Facts.Count(); ++f) {
      const int32_t width = InfoOf(Facts, f).Width;
      NewFieldMemo(Facts[f], factX, 1, width)->FontBold = true;
      factX += width;
    }
    NextTop += params.FRowHeight + 40;
  }
}

// --- the cross report

TGraphBand* TfrRepBuilder::NewCrossBand(const std::string& name, int32_t type, int32_t count) {
  TGraphBand* band = Page().AddBand(name, type);
  band->Width = count * OLAPRepParams().FColWidth;
  band->Top = 0;
  band->Height = 0;
  return band;
}

int32_t TfrRepBuilder::CrossPos(int32_t index, int32_t type) {
  int32_t base = Page().LeftUnits();
  if (type == graphband::kCrossHeader && CrossHeaderBand) base = CrossHeaderBand->Left;
  if (type == graphband::kCrossData && CrossBand) base = CrossBand->Left;
  if (type == graphband::kCrossFooter && CrossBand) base = CrossBand->Left + CrossBand->Width + 12;
  return RoundUpTo4(base + index * OLAPRepParams().FColWidth);
}

TGraphMemo* TfrRepBuilder::NewTotalMemo(const std::string& text, int32_t level, int32_t kind, int32_t x) {
  const TOLAPRepParams& params = OLAPRepParams();
  TGraphMemo* memo = NewFieldMemo(text, x, kind);
  memo->FillColor = ReportColourToRgb(params.FTotalsColor, -1);
  if (level == params.FGroupCount) {
    memo->FrameTyp = graphframe::kAll;
  } else {
    memo->FrameTyp = kFrameGroupTotal;
    memo->FontBold = true;
    const int32_t d = params.FGroupCount + 1 - level;
    if (d > 2) {
      memo->Height = RoundUpTo4(params.FRowHeight + d);
      memo->FontSize = params.FFontSize + d;
    }
  }
  return memo;
}

void TfrRepBuilder::CrossTotalCopy(const TGraphMemo& memo) {
  if (!ColumnTotals) throw Exception("Cross total needed.");
  auto* copy = memo.Band->Add<TGraphMemo>("");
  *copy = memo;
  const std::string base = "memCT" + (memo.Name.size() > 3 ? memo.Name.substr(3) : std::string());
  copy->Name = document_.FindObject(base) ? document_.UniqueName(base) : base;
  copy->Left = memo.Left + CrossBand->Width + 12;
  copy->FillColor = ReportColourToRgb(OLAPRepParams().FTotalsColor, -1);
}

void TfrRepBuilder::BuildCrossReport() {
  TOLAPRepParams& params = OLAPRepParams();
  const int32_t groupCount = params.FGroupCount;
  const int32_t rowHeight = params.FRowHeight;
  RowColumns = RowDepth > groupCount;
  ColumnTotals = HasColumnTotals();
  TGraphPage& page = Page();
  const int32_t right = page.RightUnits();

  AddReportTitle(false);
  TGraphBand* header = NewBand("PageHeader", graphband::kPageHeader);
  header->Flags |= kBandFirstPage;
  TGraphMemo* pageNo = NewFieldMemo("[PAGE#]", right - params.FColWidth, 0, 10000);
  pageNo->Name = "PageNo";
  NextTop += rowHeight + 40;

  int32_t w = 0;
  CrossHeaderBand = nullptr;
  if (RowColumns) {
    for (int level = 0; level <= RowDepth - groupCount - 1 && level < Rows.Count(); ++level)
      if (HasTotal(Rows[level])) w = std::max(w, InfoOf(Rows, level).Width);
    CrossHeaderBand = NewCrossBand("CrossHeader", graphband::kCrossHeader, RowDepth - groupCount);
    CrossHeaderBand->Left = RoundUpTo4(w + 56);
    w += 36;
  }
  CrossBand = NewCrossBand("CROSS", graphband::kCrossData, FactCount);
  CrossBand->Left = RoundUpTo4((RowColumns ? (RowDepth - groupCount) * params.FColWidth + 12 : 0) + w + 20);
  CrossBand->DataSet = "CROSS";
  CrossFooterBand = nullptr;
  if (ColumnTotals) {
    CrossFooterBand = NewCrossBand("CrossTotal", graphband::kCrossFooter, FactCount);
    CrossFooterBand->Left = CrossBand->Left + CrossBand->Width + 12;
  }

  for (int i = 0; i < groupCount && i < Rows.Count(); ++i) {
    TGraphBand* band = NewBand(SystemName(Rows[i], 0), graphband::kMasterData);
    band->Height = rowHeight + (groupCount - i - 1);
    TGraphMemo* memo;
    if (i == 0 && RowDepth >= 2) {
      memo = NewFieldMemo(Rows[i], page.LeftUnits(), 2, right - page.LeftUnits());
      memo->Align = TGraphAlign::Center;
    } else {
      memo = NewFieldMemo(Rows[i], std::max(page.LeftUnits(), CrossPos(i - 1, 0)), 2);
    }
    memo->Height = band->Height;
    memo->FontSize = params.FFontSize + (groupCount - i - 1);
    NextTop += band->Height + 40 + (groupCount - i - 1 > 0 ? 5 : 0);
  }

  TableHeaderBand = NewBand("TableHeader", graphband::kMasterHeader);
  TableHeaderBand->Flags |= kBandEveryPage;
  TableHeaderBand->Height = ((FactCount > 1 ? 1 : 0) + ColDepth) * rowHeight;
  const int32_t headerTop = NextTop;
  for (int i = 0; i < ColDepth && i < Columns.Count(); ++i) {
    TGraphMemo* memo = NewFieldMemo(Columns[i], CrossPos(0, graphband::kCrossData), 3, params.FColWidth * FactCount);
    memo->Align = TGraphAlign::Center;
    memo->FontBold = true;
    const bool last = i == ColDepth - 1;
    memo->FrameTyp = last ? kFrameLastLevel : kFrameUpperLevel;
    if (!last) memo->Flags |= kMemoNotLastLevel;
    for (int32_t y : {NextTop, NextTop + rowHeight}) {
      auto* line = TableHeaderBand->Add<TGraphLine>(document_.UniqueName("Line"));
      line->Left = CrossBand->Left;
      line->Top = y;
      line->Width = CrossBand->Width;
    }
    if (ColumnTotals) {
      CrossTotalCopy(*memo);
      auto* copy = static_cast<TGraphMemo*>(TableHeaderBand->Objects.back().get());
      copy->Flags &= ~kMemoNotLastLevel;
      copy->FrameTyp = graphframe::kAll;
    }
    if (!last) NextTop += rowHeight;
  }
  if (RowColumns)
    for (int level = groupCount; level <= RowDepth - 1 && level < Rows.Count(); ++level) {
      const int32_t saved = NextTop;
      NextTop = headerTop;
      TGraphMemo* memo = NewFieldMemo(Rows[level], CrossPos(level - groupCount, graphband::kCrossHeader), 0);
      memo->FontBold = true;
      memo->Height = TableHeaderBand->Height;
      memo->Align = TGraphAlign::Center;
      memo->VCenter = true;
      memo->FrameTyp = graphframe::kAll;
      NextTop = saved;
    }
  NextTop += rowHeight;
  if (FactCount > 1)
    for (int f = 0; f < Facts.Count(); ++f) {
      TGraphMemo* memo = NewFieldMemo(Facts[f], CrossPos(f, graphband::kCrossData), 0);
      memo->FontBold = true;
      memo->Align = TGraphAlign::Center;
      memo->FrameTyp = graphframe::kAll;
      if (ColumnTotals) CrossTotalCopy(*memo);
    }
  NextTop += 40;

  TableBodyBand = NewBand("Table_Body", graphband::kMasterData);
  if (RowColumns)
    for (int level = groupCount; level <= RowDepth - 1 && level < Rows.Count(); ++level)
      NewFieldMemo(Rows[level], CrossPos(level - groupCount, graphband::kCrossHeader), 2)->FrameTyp = graphframe::kAll;
  for (int f = 0; f < Facts.Count(); ++f) {
    TGraphMemo* memo = NewFieldMemo(Facts[f], CrossPos(f, graphband::kCrossData), 1);
    if (ColumnTotals) CrossTotalCopy(*memo);
  }
  NextTop += TableBodyBand->Height + 40;

  TotalsBand = nullptr;
  if (RowHasTotal(groupCount)) {
    TotalsBand = NewBand("FTable", graphband::kDetailFooter);
    if (RowColumns)
      for (int level = groupCount; level <= RowDepth - 1; ++level)
        NewTotalMemo("", groupCount, 0, CrossPos(level - groupCount, graphband::kCrossHeader));
    for (int f = 0; f < Facts.Count(); ++f) {
      TGraphMemo* memo = NewTotalMemo(Facts[f], groupCount, 1, CrossPos(f, graphband::kCrossData));
      memo->FontBold = true;
      if (ColumnTotals) CrossTotalCopy(*memo);
    }
    NextTop += rowHeight + 40;
  }

  for (int i = groupCount - 1; i >= 0; --i) {
    if (!RowHasTotal(i)) continue;
    TGraphBand* band = NewBand("F" + SystemName(Rows[i], 0), graphband::kMasterFooter);
    band->Height = RoundUpTo4(rowHeight + (groupCount - i > 1 ? groupCount - i : 0));
    if (i > 0) {
      TGraphMemo* caption =
          NewFieldMemo("([Group Total]):", std::max(page.LeftUnits(), CrossPos(-1, graphband::kCrossHeader)), 0);
      caption->Flags |= kMemoGroupFlag;
      caption->Align = TGraphAlign::Right;
      caption->Height = RoundUpTo4(rowHeight + (groupCount - i));
      caption->FontSize = params.FFontSize + (groupCount - i);
    }
    if (RowColumns)
      for (int level = groupCount; level <= RowDepth - 1; ++level)
        NewTotalMemo("", i, 0, CrossPos(level - groupCount, graphband::kCrossHeader));
    for (int f = 0; f < Facts.Count(); ++f) {
      TGraphMemo* memo = NewTotalMemo(Facts[f], i, 1, CrossPos(f, graphband::kCrossData));
      if (ColumnTotals) CrossTotalCopy(*memo);
    }
    NextTop += band->Height + 40;
  }
}

bool TfrRepBuilder::CrossValue(const std::string& name, TGraphValue& value) {
  const int32_t record = document_.CrossRecord();
  if (record == TGraphReport::kNoCross) return false;
  TCubeNode* node = CurrentNode ? CurrentNode : &cubeData_.Root();
  const int col = record >= 0 ? record : node->ColCount() - 1;
  value = {};
  if (col < 0 || col >= node->ColCount()) return true;
  TCubeCol& cells = *node->OwnCol(col);
  const std::string factName = SystemName(name, 2);
  for (int f = 0; f < Facts.Count(); ++f)
    if (SameText(SystemName(Facts[f], 2), factName)) {
      const std::string cell = f < cells.FactValues().Count() ? cells.FactValues()[f] : std::string();
      double number = 0;
      value = cell.empty() || ReadNumber(cell, number) ? TGraphValue::Of(number) : TGraphValue::Of(cell);
      return true;
    }
  const std::string columnName = SystemName(name, 1);
  for (int c = 0; c < Columns.Count(); ++c)
    if (SameText(SystemName(Columns[c], 1), columnName)) {
      const std::string header = c < cells.Headers().Count() ? cells.Headers()[c] : std::string();
      value = TGraphValue::Of(FormatValue(Columns[c], header));
      return true;
    }
  return true;
}

// --- document

void TfrRepBuilder::PrepareReport() {
  const TOLAPRepParams& params = OLAPRepParams();
  Page().SetPaper(params.FPaperSize, params.FPgOr == poLandscape);
}

void TfrRepBuilder::AfterSave(const std::string&) {
  const TGraphPage& page = Page();
  Host().SetPaper(page.PaperSize, page.Landscape);
}

void TfrRepBuilder::ClearReport() {
  document_.Clear();
  TableHeaderBand = TableBodyBand = TotalsBand = nullptr;
  CrossHeaderBand = CrossBand = CrossFooterBand = nullptr;
  document_.CrossRecords = 0;
  names_.clear();
}

void TfrRepBuilder::LoadReportData(const std::string& text) {
  document_.LoadFromText(text);
  if (document_.Pages.empty()) document_.AddPage();
  TableHeaderBand = document_.FindBand("bndTableHeader");
  TableBodyBand = document_.FindBand("bndTable_Body");
  TotalsBand = document_.FindBand("bndFTable");
  CrossHeaderBand = document_.FindBand("CrossHeader");
  CrossBand = document_.FindBand("CROSS");
  CrossFooterBand = document_.FindBand("CrossTotal");
  names_.clear();
}

void TfrRepBuilder::LoadCubeData(TStream& stream) {
  cubeData_.Clear();
  cubeData_.LoadFromStream(stream);
}

std::string TfrRepBuilder::GetReportData() {
  PrepareSave();
  return document_.SaveToText();
}

void TfrRepBuilder::PrepareSave() {
  for (auto& page : document_.Pages) {
    auto rank = [](const TGraphBand& b) { return b.Kind == kOverlay ? 1000 : b.Kind; };
    std::stable_sort(page->Bands.begin(), page->Bands.end(),
                     [&](const auto& a, const auto& b) { return rank(*a) > rank(*b); });
    for (auto& band : page->Bands)
      std::stable_sort(band->Objects.begin(), band->Objects.end(),
                       [](const auto& a, const auto& b) { return UpperCase(a->Name) < UpperCase(b->Name); });
  }
}

void TfrRepBuilder::ShowReport() {
  PrintDocument();
  if (OnShow) OnShow(document_);
}

void TfrRepBuilder::Design() {
  if (OnDesign) OnDesign(*this);
}

// --- names and captions

std::string TfrRepBuilder::ConvertedName(const std::string& name, bool toCaptions) {
  tdCubeStruct& cube = Host().CubeStruct();
  for (tdCubeFields* fields : {static_cast<tdCubeFields*>(cube.Dims()), static_cast<tdCubeFields*>(cube.Facts())}) {
    int index = toCaptions ? fields->IndexOfName(name) : fields->IndexOfCaption(name);
    if (index < 0) index = toCaptions ? fields->IndexOfCaption(name) : fields->IndexOfName(name);
    if (index >= 0) return toCaptions ? fields->Field(index)->FCaption : fields->Field(index)->FFieldName;
  }
  return {};
}

void TfrRepBuilder::ConvertNames(bool toCaptions) {
  names_.clear();
  if (!Host().UseSystemNames()) return;
  auto convertName = [&](std::string& name, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes) {
      const std::string p = prefix;
      if (name.size() <= p.size() || !SameText(name.substr(0, p.size()), p)) continue;
      size_t end = name.size();
      while (end > p.size() && std::isdigit(static_cast<uint8_t>(name[end - 1]))) --end;
      const std::string found = ConvertedName(name.substr(p.size(), end - p.size()), false);
      if (!found.empty()) name = name.substr(0, p.size()) + found + name.substr(end);
      return;
    }
  };
  for (auto& page : document_.Pages)
    for (auto& band : page->Bands) {
      convertName(band->Name, {"bndF", "bnd"});
      for (auto& object : band->Objects) {
        auto* memo = dynamic_cast<TGraphMemo*>(object.get());
        if (!memo) continue;
        convertName(memo->Name, {"memCTFld", "memFld"});
        memo->Charset = OLAPRepParams().FCharSet.Value();
        std::string& text = memo->Text;
        if (text.find('[') == std::string::npos) {
          if (Trim(text).empty()) continue;
          if (toCaptions) {
            // A field's name shows its caption, any other text its translation.
            std::string caption = ConvertedName(Trim(text), true);
            if (caption.empty()) caption = Host().Translate(text);
            if (!caption.empty() && caption != text) {
              remembered_[memo] = text;
              text = caption;
            }
          } else if (auto it = remembered_.find(memo); it != remembered_.end()) {
            text = it->second;
            remembered_.erase(it);
          }
          continue;
        }
        std::string out;
        char quote = 0;
        for (size_t k = 0; k < text.size(); ++k) {
          const char c = text[k];
          if (quote) {
            if (c == quote) quote = 0;
            out += c;
          } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
          } else if (c == '[') {
            const size_t close = text.find(']', k);
            if (close == std::string::npos) {
              out += text.substr(k);
              break;
            }
            const std::string inner = text.substr(k + 1, close - k - 1);
            const std::string found = ConvertedName(inner, toCaptions);
            out += "[" + UpperCase(found.empty() ? inner : found) + "]";
            k = close;
          } else {
            out += c;
          }
        }
        text = out;
      }
    }
}

void TfrRepBuilder::NamesToCaptions() {
  TotalsWord = Host().CubeText(kTextTotals, "Totals");
  ConvertNames(true);
}

void TfrRepBuilder::CaptionsToNames() {
  TotalsWord = "Totals";
  ConvertNames(false);
}

// --- printing

void TfrRepBuilder::ShowBandByName(const std::string& name) {
  if (TGraphBand* band = document_.FindBand(name)) document_.ShowBand(*band);
}

int TfrRepBuilder::RowIndex(const std::string& name) {
  for (int i = 0; i < Rows.Count(); ++i)
    if (SameText(Rows[i], name)) return i;
  ICubeField* field = FindField(name, 1);
  if (!field) return -1;
  for (int i = 0; i < Rows.Count(); ++i)
    if (InfoOf(Rows, i).Field == dynamic_cast<tdCubeField*>(field)) return i;
  return -1;
}

void TfrRepBuilder::PrintDocument() {
  FillLists(true);
  names_.clear();
  ColumnTotals = false;
  for (auto& band : Page().Bands)
    if (band->Kind == graphband::kCrossFooter) ColumnTotals = HasColumnTotals();
  const int32_t columns = cubeData_.Root().ColCount() - (ColumnTotals ? 1 : 0);
  document_.CrossRecords = CrossMode && document_.FindBand("CROSS") ? std::max(1, columns) : 0;
  // A cross report wider than the page prints its columns slice by slice,
  // each slice on pages of its own.
  const int32_t records = document_.CrossRecords;
  int32_t perSlice = records;
  if (records > 0 && CrossBand && CrossBand->Width > 0) {
    const int32_t room = Page().RightUnits() - CrossBand->Left - (CrossFooterBand ? CrossFooterBand->Width + 12 : 0);
    perSlice = std::clamp(room / CrossBand->Width, 1, records);
  }
  document_.RepeatHeaders = !CrossMode;
  document_.CrossFirst = 0;
  document_.CrossShown = perSlice;
  crossPage_ = 1;
  pageBase_ = 0;
  document_.BeginManual();
  for (int32_t first = 0;; first += perSlice) {
    PrintSlice();
    if (records == 0 || first + perSlice >= records) break;
    // The next slice's first page already counts as its page 1.
    document_.CrossFirst = first + perSlice;
    ++crossPage_;
    pageBase_ = document_.PageNo();
    document_.NewPage();
  }
  document_.EndManual();
  document_.CrossFirst = document_.CrossShown = 0;
  CurrentNode = nullptr;
}

void TfrRepBuilder::PrintSlice() {
  for (auto& band : Page().Bands)
    if (band->Kind == graphband::kReportTitle) document_.ShowBand(*band);
  // The lowest group band above the table header names HeaderLevel.
  HeaderLevel = -1;
  const int32_t headerTop = TableHeaderBand ? TableHeaderBand->Top : 0;
  const TGraphBand* lowest = nullptr;
  for (auto& band : Page().Bands)
    if (band->Kind == graphband::kMasterData && band->Top < headerTop && (!lowest || band->Top > lowest->Top))
      lowest = band.get();
  if (lowest) HeaderLevel = RowIndex(SystemName(lowest->DataSet, 1));
  if (HeaderLevel < 0 && TableHeaderBand) document_.ShowBand(*TableHeaderBand);
  if (RowDepth > 0) PrintGroupLevel(cubeData_.Root());
  for (auto& band : Page().Bands)
    if (band->Kind == graphband::kReportSummary) document_.ShowBand(*band);
}

void TfrRepBuilder::PrintGroupLevel(TCubeNode& node) {
  const int level = node.Level();
  const int groupCount = OLAPRepParams().FGroupCount;
  if (level >= groupCount) {
    PrintDetailLevel(node);
    CurrentNode = &node;
    ShowBandByName("bndFTable");
    return;
  }
  // Bands are named by the row's system name; one renamed in the designer
  // may carry the row's caption instead.
  std::string row = SystemName(Rows[level], 0);
  if (const tdCubeField* field = InfoOf(Rows, level).Field;
      field && !document_.FindBand("bnd" + row) && !document_.FindBand("bndF" + row))
    row = field->FCaption;
  for (int i = 0; i < node.ChildCount(); ++i) {
    node.CurrentChild = i;
    TCubeNode& child = *node.Child(i);
    CurrentNode = &child;
    ShowBandByName("bnd" + row);
    if (level == HeaderLevel && TableHeaderBand) document_.ShowBand(*TableHeaderBand);
    PrintGroupLevel(child);
  }
  // The footer of a row level closes the node that holds its values: the
  // totals of the group above, or the report's grand total at the root.
  if (RowHasTotal(level)) {
    CurrentNode = &node;
    ShowBandByName("bndF" + row);
  }
}

void TfrRepBuilder::PrintDetailLevel(TCubeNode& node) {
  if (node.Level() >= RowDepth) {
    CurrentNode = &node;
    // Documents before 1.0.2.31 name their body "bndTable".
    ShowBandByName(document_.FindBand("bndTable_Body") ? "bndTable_Body" : "bndTable");
    return;
  }
  for (int i = 0; i < node.ChildCount(); ++i) {
    node.CurrentChild = i;
    PrintDetailLevel(*node.Child(i));
  }
}

bool TfrRepBuilder::GetValue(const std::string& fullName, TGraphValue& value) {
  std::string text;
  if (GetVariable(fullName, text)) {
    value = TGraphValue::Of(text);
    return true;
  }
  if (SameText(fullName, "User")) {
    value = TGraphValue::Of(Host().UserVariable());
    return true;
  }
  if (SameText(fullName, "PAGE#")) {
    if (!CrossMode) return false;
    value = TGraphValue::Of(Format("%d.%d", {crossPage_, document_.PageNo() - pageBase_}));
    return true;
  }
  if (CrossMode && CrossValue(fullName, value)) return true;
  const size_t dot = fullName.find('.');
  const std::string name = fullName.substr(0, dot);
  const std::string path = dot == std::string::npos ? std::string() : fullName.substr(dot + 1);
  if (SameText(name, "Group Total")) {
    value = TGraphValue::Of(CurrentNode && CurrentNode->Parent()
                                ? TotalsWord + " " +
                                      FormatValue(CurrentNode->Level() - 1 < Rows.Count() && CurrentNode->Level() > 0
                                                      ? Rows[CurrentNode->Level() - 1]
                                                      : std::string(),
                                                  CurrentNode->Caption)
                                : std::string());
    return true;
  }
  if (SameText(name, GroupWord) || SameText(name, "GROUP")) {
    value = TGraphValue::Of(CurrentNode && CurrentNode->Parent() ? FormatValue({}, CurrentNode->Caption) : "");
    return true;
  }
  auto found = names_.find(UpperCase(name));
  if (found == names_.end()) {
    TNameRef ref;
    const std::string factName = SystemName(name, 2);
    for (int i = 0; i < Facts.Count() && ref.Kind == 0; ++i)
      if (SameText(SystemName(Facts[i], 2), factName)) ref = {1, i};
    if (ref.Kind == 0)
      if (int row = RowIndex(name); row >= 0) ref = {2, row};
    found = names_.emplace(UpperCase(name), ref).first;
  }
  const TNameRef ref = found->second;
  if (ref.Kind == 0 || !CurrentNode) {
    value = {};
    return ref.Kind != 0;
  }
  if (ref.Kind == 1) {
    const std::string cell = CurrentNode->ColCount() > 0 && ref.Index < CurrentNode->OwnCol(0)->FactValues().Count()
                                 ? CurrentNode->OwnCol(0)->FactValues()[ref.Index]
                                 : std::string();
    double number = 0;
    value = cell.empty() || ReadNumber(cell, number) ? TGraphValue::Of(number) : TGraphValue::Of(cell);
    return true;
  }
  // A row's value: the node of that row's level on the current path.
  TCubeNode* node = CurrentNode;
  while (node && node->Level() > ref.Index + 1) node = node->Parent();
  if (!node || node->Level() != ref.Index + 1) {
    value = TGraphValue::Of(std::string());
    return true;
  }
  if (!path.empty()) {
    auto* dim = ObjectAs<tdCubeDim>(InfoOf(Rows, ref.Index).Field);
    value = TGraphValue::Of(dim ? std::string(dim->GetAttrValue(path.c_str(), node->Key.c_str())) : std::string());
    return true;
  }
  value = TGraphValue::Of(FormatValue(Rows[ref.Index], node->Caption));
  return true;
}

std::string TfrRepBuilder::FormatValue(const std::string& fieldName, const std::string& value) {
  if (value == "Totals") return Host().CubeText(kTextTotals, "Totals");
  tdCubeDims* dims = Host().CubeStruct().Dims();
  int index = dims->IndexOfName(fieldName);
  if (index < 0) index = dims->IndexOfCaption(fieldName);
  if (index < 0) return value;
  double number = 0;
  if (!ReadNumber(value, number) || number != static_cast<int>(number)) return value;
  const int n = static_cast<int>(number);
  const TFormatSettings& names = FormatSettings();
  switch (dims->Dim(index)->FDimModifier) {
    case dm_m_split:
      return n >= 1 && n <= 12 ? Host().Translate(names.LongMonthNames[n - 1]) : value;
    case dm_dw_split:
      // The engine counts weekdays from Monday; the names start on Sunday.
      return n >= 0 && n <= 6 ? Host().Translate(names.LongDayNames[(n + 1) % 7]) : value;
    default:
      return value;
  }
}

}  // namespace vq
