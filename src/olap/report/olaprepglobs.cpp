#include "olap/report/olaprepglobs.h"

#include "rtl/checkedint.h"
#include "rtl/typinfo.h"

namespace vq {

void TOLAPRepParams::SetDefaults() {
  FCharSet = TFontCharset{1};
  FFontSize = 10;
  FFontName = "Times New Roman";
  FFontStyle = {};
  FFontColor = wintypes::TColor{kWindowTextColour};
  FTotalsColor = kTotalsGrey;
  FColWidth = 85;
  FRowHeight = 15;
  FPgOr = poPortrait;
  FPaperSize = -1;
  FReportTitle.clear();
  FGroupCount = 0;
  FUseSystemNames = false;
  FFldNameCharSet = TFontCharset{1};
  FUserObjCharSet = TFontCharset{1};
}

void TOLAPRepParams::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TOLAPRepParams*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // The source and the striped background stay: they are the dialog's last
  // choice for the whole run, not the report's.
  FCharSet = other->FCharSet;
  FFontSize = other->FFontSize;
  FFontName = other->FFontName;
  FFontStyle = other->FFontStyle;
  FFontColor = other->FFontColor;
  FTotalsColor = other->FTotalsColor;
  FColWidth = other->FColWidth;
  FRowHeight = other->FRowHeight;
  FPgOr = other->FPgOr;
  FPaperSize = other->FPaperSize;
  FReportTitle = other->FReportTitle;
  FGroupCount = other->FGroupCount;
  FUseSystemNames = other->FUseSystemNames;
  FFldNameCharSet = other->FFldNameCharSet;
  FUserObjCharSet = other->FUserObjCharSet;
  FGenerateReportType = other->FGenerateReportType;
}

TOLAPRepParams& OLAPRepParams() {
  static TOLAPRepParams params;
  return params;
}

int32_t RoundUpTo4(int32_t n) {
  const int32_t up = CheckedAdd<int32_t>(n, 3);
  return up - (((up % 4) + 4) % 4);
}

const std::vector<TReportPaper>& ReportPapers() {
  static const std::vector<TReportPaper> kPapers = {
      {1, "Letter, 8 1/2 x 11\""},
      {2, "Letter Small, 8 1/2 x 11\""},
      {3, "Tabloid, 11 x 17\""},
      {4, "Ledger, 17 x 11\""},
      {5, "Legal, 8 1/2 x 14\""},
      {6, "Statement, 5 1/2 x 8 1/2\""},
      {7, "Executive, 7 1/4 x 10 1/2\""},
      {8, "A3 (297 x 420 mm)"},
      {9, "A4 (210 x 297 mm)"},
      {10, "A4 Small (210 x 297 mm)"},
      {11, "A5 (148 x 210 mm)"},
      {12, "B4 (250 x 354 mm)"},
      {13, "B5 (182 x 257 mm)"},
      {14, "Folio, 8 1/2 x 13\""},
      {15, "Quarto (215 x 275 mm)"},
      {16, "10 x 14\""},
      {17, "11 x 17\""},
      {18, "Note, 8 1/2 x 11\""},
      {19, "Envelope #9, 3 7/8 x 8 7/8\""},
      {20, "Envelope #10, 4 1/8 x 9 1/2\""},
      {21, "Envelope #11, 4 1/2 x 10 3/8\""},
      {22, "Envelope #12, 4 3/4 x 11\""},
      {23, "Envelope #14, 5 x 11 1/2\""},
      {24, "C size sheet"},
      {25, "D size sheet"},
      {26, "E size sheet"},
      {27, "Envelope DL (110 x 220 mm)"},
      {28, "Envelope C5 (162 x 229 mm)"},
      {29, "Envelope C3 (324 x 458 mm)"},
      {30, "Envelope C4 (229 x 324 mm)"},
      {31, "Envelope C6 (114 x 162 mm)"},
      {32, "Envelope C65 (114 x 229 mm)"},
      {33, "Envelope B4 (250 x 353 mm)"},
      {34, "Envelope B5 (176 x 250 mm)"},
      {35, "Envelope B6 (176 x 125 mm)"},
      {36, "Envelope (110 x 230 mm)"},
      {37, "Envelope Monarch, 3 7/8 x 7 1/2\""},
      {38, "6 3/4 Envelope, 3 5/8 x 6 1/2\""},
      {39, "US Std Fanfold, 14 7/8 x 11\""},
      {40, "German Std Fanfold, 8 1/2 x 12\""},
      {41, "German Legal Fanfold, 8 1/2 x 13\""},
      {256, "Custom size"},
  };
  return kPapers;
}

int ReportPaperIndex(int32_t code) {
  const auto& papers = ReportPapers();
  for (size_t i = 0; i < papers.size(); ++i) {
    const bool match = code == -1 ? std::string_view(papers[i].Name).starts_with("A4") : papers[i].Code == code;
    if (match) return static_cast<int>(i);
  }
  return -1;
}

VQ_BEGIN_CLASS(TOLAPRepParams)
VQ_PROP(CharSet, &Self::FCharSet, &Self::FCharSet);
VQ_PROP(FontSize, &Self::FFontSize, &Self::FFontSize);
VQ_PROP(FontName, &Self::FFontName, &Self::FFontName);
VQ_PROP(FontStyle, &Self::FFontStyle, &Self::FFontStyle);
VQ_PROP(FontColor, &Self::FFontColor, &Self::FFontColor);
VQ_PROP(TotalsColor, &Self::FTotalsColor, &Self::FTotalsColor);
VQ_PROP(ColWidth, &Self::FColWidth, &Self::FColWidth);
VQ_PROP(RowHeight, &Self::FRowHeight, &Self::FRowHeight);
VQ_PROP(PgOr, &Self::FPgOr, &Self::FPgOr);
VQ_PROP(PaperSize, &Self::FPaperSize, &Self::FPaperSize);
VQ_PROP(ReportTitle, &Self::FReportTitle, &Self::FReportTitle);
VQ_PROP(GroupCount, &Self::FGroupCount, &Self::FGroupCount);
VQ_PROP(UseSystemNames, &Self::FUseSystemNames, &Self::FUseSystemNames);
VQ_PROP(FldNameCharSet, &Self::FFldNameCharSet, &Self::FFldNameCharSet);
VQ_PROP(UserObjCharSet, &Self::FUserObjCharSet, &Self::FUserObjCharSet);
VQ_PROP(GenerateReportType, &Self::FGenerateReportType, &Self::FGenerateReportType);
VQ_PROP(ReportSourceType, &Self::FReportSourceType, &Self::FReportSourceType);
VQ_PROP(SBackgound, &Self::FSBackgound, &Self::FSBackgound);
VQ_END_CLASS

namespace {

// Report texts name the class.
const bool kRepParamsRegistered = [] {
  RegisterClass(TOLAPRepParams::StaticClass());
  return true;
}();

}  // namespace

}  // namespace vq
