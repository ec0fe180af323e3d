// The parameter dialog of an OLAP report: font, column width and row height,
// title, orientation, paper, group bands, totals fill, system names, report
// engine and source, striped background, and the count of the report's
// filter fields. The model loads from and stores into the process-wide
// parameters; the Qt dialog only shows it. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "olap/report/olaprepglobs.h"

class QWidget;

namespace vq {

class TStringList;
class TUserDialogs;

// What the dialog needs of the report it edits.
struct TRepParamsReport {
  TStringList* FilterFields = nullptr;
  // Opens the report-filter selection over FilterFields.
  std::function<void()> EditFilterFields;
};

// The colours of the striped-background box, by name; "None" is no colour.
const std::vector<std::pair<const char*, int32_t>>& BackgroundColours();

class TRepParamsModel {
 public:
  // The dialog's client height and the rows it drops.
  static constexpr int kClientHeight = 480;
  static constexpr int kCheckBoxHeight = 21;
  static constexpr int kFilterRowHeight = 25;

  // report: null when the dialog edits no report (no filter row). hDrill 0
  // hides the totals box (checked); the group bands go up to vDrill - 1.
  // dialogs warn when no paper is chosen.
  TRepParamsModel(TOLAPRepParams& params, const TRepParamsReport* report, int32_t hDrill, int32_t vDrill,
                  TUserDialogs& dialogs);

  // The dialogs its window asks through.
  TUserDialogs& Dialogs() const { return dialogs_; }
  // "name: size".
  std::string FontText() const;
  // A font chosen in the font dialog; proposes the row height and the
  // column width that fit its size.
  void ChooseFont(const std::string& name, int32_t size, TFontStyles style);

  // The engine follows the source: cube data is printed by the first
  // engine, SQL by the second; the striped background is for SQL only.
  void SetSourceIndex(int index);
  bool BackgroundEnabled() const { return SourceIndex == 1; }

  bool GroupEnabled() const { return GroupMax > 0; }
  void SetGroupCount(int32_t count);

  bool ReportFiltersVisible() const { return report_ != nullptr; }
  // "n items", empty for none.
  std::string ReportFiltersText() const;
  void EditReportFilters();

  int ClientHeight() const;

  // OK pressed: false (after a warning) while no paper is chosen;
  // ERepParamsException for an engine the source cannot use.
  bool CanClose();
  // Into the parameters.
  void Store();

  std::string FontName;
  int32_t FontSize = 0;
  TFontStyles FontStyle;
  TFontCharset FontCharset{0};
  wintypes::TColor FontColor{0};
  std::string ColumnWidthText, RowHeightText, ReportTitle;
  bool Portrait = true;
  int PaperIndex = -1;
  bool TotalsColorVisible = true;
  bool TotalsColorChecked = false;
  bool AutoTranslate = false;
  int32_t GroupMax = 0;
  int32_t GroupCount = 0;
  int EngineIndex = 0;
  int SourceIndex = 0;
  int32_t Background = 0xFFFFFF;

 private:
  TOLAPRepParams& params_;
  TUserDialogs& dialogs_;
  const TRepParamsReport* report_;
};

// The model's dialog (a QDialog): OK reads the controls back and closes only
// when CanClose allows it.
std::unique_ptr<QWidget> MakeRepParamsView(TRepParamsModel& model, QWidget* parent = nullptr);
// Shows the model's dialog modally; true when closed with OK.
bool ShowRepParamsDialog(TRepParamsModel& model);
// The dialog's font and colour windows, which it runs through its model's
// dialogs: they start on the values given and change them only on OK (false
// when cancelled). Colours are BGR, red in the low byte.
bool ChooseRepParamsFont(std::string& name, int32_t& size, TFontStyles& style, QWidget* parent);
bool ChooseRepParamsColour(int32_t& bgr, QWidget* parent);

// The dialog over the process-wide parameters, run through dialogs (the
// report's); on OK the choices are stored there.
bool ExecuteRepParams(const TRepParamsReport* report, int32_t hDrill, int32_t vDrill, TUserDialogs& dialogs);

}  // namespace vq
