// The page and font parameters of the printed report an OLAP report
// generates, the process-wide parameters of the report being worked on (the
// builders and the parameter dialog read them), and the paper sizes the
// parameters name by their printer codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inspector/editors/stdeditors.h"
#include "rtl/classes.h"
#include "rtl/hook.h"
#include "rtl/set.h"
#include "rtl/sysutils.h"

namespace vq {

VQ_ENUM(TGenerateReportType, rtFR2, rtFR4);
VQ_ENUM(TReportSourceType, stCubeData, stSQLDatabase);
VQ_ENUM(TPrinterOrientation, poPortrait, poLandscape);
VQ_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut);
VQ_SET(TFontStyles, TFontStyle);

VQ_DECLARE_EXCEPTION(ERepParamsException, Exception);

// Light grey: the fill of total rows.
inline constexpr int32_t kTotalsGrey = 14737632;
// The colour value that means no colour (no fill).
inline constexpr int32_t kNoColour = 0x1FFFFFFF;
// The system colour of window text.
inline constexpr int32_t kWindowTextColour = static_cast<int32_t>(0x80000008u);

class TOLAPRepParams : public TPersistent {
  VQ_OBJECT(TOLAPRepParams, TPersistent)

 public:
  // Every value of the table of defaults; the engine, the source and the
  // striped background keep theirs.
  void SetDefaults();
  // From another parameters object every published value but the source and
  // the striped background; anything else as the class library assigns.
  void Assign(TPersistent* source) override;

  TFontCharset FCharSet{0};
  int32_t FFontSize = 0;
  std::string FFontName;
  TFontStyles FFontStyle;
  wintypes::TColor FFontColor{0};
  int32_t FTotalsColor = 0;
  int32_t FColWidth = 0;
  int32_t FRowHeight = 0;
  TPrinterOrientation FPgOr = poPortrait;
  int32_t FPaperSize = 0;
  std::string FReportTitle;
  int32_t FGroupCount = 0;
  bool FUseSystemNames = false;
  TFontCharset FFldNameCharSet{0};
  TFontCharset FUserObjCharSet{0};
  TGenerateReportType FGenerateReportType = rtFR2;
  TReportSourceType FReportSourceType = stCubeData;
  wintypes::TColor FSBackgound{0};
};

// The parameters of the report being worked on; all zero until a report
// assigns its own.
TOLAPRepParams& OLAPRepParams();

// n rounded up to the next multiple of 4; EIntOverflow past the range.
int32_t RoundUpTo4(int32_t n);

// A paper size of the report printer by its printer code.
struct TReportPaper {
  int32_t Code;
  const char* Name;
};
// In code order; the first whose name begins with "A4" is the default.
const std::vector<TReportPaper>& ReportPapers();
// The index of that code in ReportPapers(); -1 takes the first "A4"; -1 when none.
int ReportPaperIndex(int32_t code);

}  // namespace vq
