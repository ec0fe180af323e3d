// The program's OLAP report: the controller that binds a stored report
// definition or a cube definition, fetches the cube's structure and data
// from a report server, builds the tree there (or here), saves the layout
// back into the definition, turns dimension values into item names, and
// drills down from a fact to the receipt behind it or the video recorded
// at that moment. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "olap/report/olapreport.h"
#include "rtl/datetime.h"
#include "rtl/hook.h"

namespace vq {

class TReferentCollection;
class TVQReportServer;
class Tvq7OlapCube;
class Tvq7OlapReport;

extern tErrorDescr eOlapFieldNotInCube;     // 5081, logged only
extern tErrorDescr eOlapNoDataToShow;       // 7037
extern tErrorDescr eOlapFieldNotInSlice;    // 627
extern tErrorDescr eOlapCashServerUnknown;  // 5065
extern tErrorDescr eOlapVideoFieldsNeeded;  // 7007

// The keys of ini section REFEDIT the report window reads; the manager's
// start-up sets them.
struct TOlapWindowSettings {
  int32_t LongTimeout = 200000;
  // The video viewer program; empty: no video viewer installed.
  std::string VideoViewProgram;
};
TOlapWindowSettings& OlapWindowSettings();

// The receipt behind a fact, as the drill-down found it.
struct TOlapReceiptRequest {
  std::string ServerName;
  int32_t CashGroup = 0;
  std::string CheckNum, Invoice, ShiftDate, ShiftNumber, OrderName;
  // "modalCheckForm": the receipt is shown modally; otherwise it stays open
  // after the report window closes.
  bool Modal = false;
  // The video of the clicked moment (action 2 of the report); does nothing
  // once the report is gone.
  std::function<void()> VideoHandler;
};
// Shows the receipt viewer; the manager's start-up sets it (the viewer
// lives in the print layer).
inline Hook<void(const TOlapReceiptRequest& request)> ShowOlapReceiptHook{[](const TOlapReceiptRequest&) {}};

// A font of the program's style repository, as the cube window takes it:
// size in points, style bits 1 bold, 2 italic, 4 underline, 8 strike-out.
struct TCubeFontStyle {
  std::string Name;
  int32_t Color = 0;
  int32_t Size = 8;
  int32_t Style = 0;
};
// The font of the named style; false when the repository has no such
// style. The manager's start-up sets it (the repository lives in the shell).
inline Hook<bool(const std::string& styleName, TCubeFontStyle& font)> CubeFontStyleHook{
    [](const std::string&, TCubeFontStyle&) { return false; }};
// The window colours' system colours: the window's background and text.
constexpr int32_t kCubeColorWindow = int32_t(0x80000005u), kCubeColorWindowText = int32_t(0x80000008u);

// The glyphs of the cube window's buttons (the shared form's image list of
// 24 x 24 pictures) as PNG bytes; empty without a widget application.
enum TWindowGlyph { kGlyphSave, kGlyphClose, kGlyphVideo, kGlyphCount };
constexpr int kGlyphSize = 24;
std::string WindowButtonGlyph(int index);

// One of the drill-down dimensions at the clicked cell.
struct TSliceDim {
  std::string Caption;
  std::string Value;
  // The structure has it and it has a value or lies outside the table.
  bool Counts = false;
};
// The drill-down dimensions in their fixed order.
enum TSliceField { sfCheckNum, sfOrderName, sfInvoiceNum, sfShiftNum, sfShiftDate, sfCount };
const char* SliceFieldName(TSliceField field);
// Whether the slice names a receipt: raises 627 naming the first counting
// dimension that lacks a value when it does not, and answers false when
// none counts. A check number "0" counts as none.
bool SliceNamesReceipt(const TSliceDim (&slice)[sfCount]);

// The video tag "<cash server>_<yyyymmddhhmm00>" of moment, and the seconds
// cut off to the minute.
std::string OlapVideoTag(int32_t cashServer, TDateTime moment, int32_t& remainingSeconds);

// Re-encodes the first table cell of every line of an exported HTML file
// from the data language's code page to UTF-8 (entities kept) and declares
// the charset UTF-8; the file is written back only when a line changed.
// Answers whether it was.
bool FixExportedHtml(const std::string& fileName, int codePage);

// After a report is gone (posted by its destructor): unloads the cube engine
// when no cube is left in it. A failed count raises.
void OnReportDestroying();

class TvqOLAPReport : public TOlapReport {
  VQ_OBJECT(TvqOLAPReport, TOlapReport)

 public:
  // The controller for report server serverIdent (none when it is missing),
  // talking to the parts of context.
  TvqOLAPReport(const TOlapReportContext& context, int32_t serverIdent);
  ~TvqOLAPReport() override;

  // Binds a report definition; the bound one again does nothing, null
  // forgets the definition and keeps what was loaded.
  void SetReport(Tvq7OlapReport* report);
  // Binds a cube without a report; null changes nothing.
  void SetCube(Tvq7OlapCube* cube);
  // The bound cube; raises when it is missing.
  Tvq7OlapCube* GetCube();
  Tvq7OlapReport* Report() const { return report_; }
  TVQReportServer* ReportServer() const { return server_; }
  int32_t CubeIdent() const { return cubeIdent_; }
  // Brings the report's layout in line with the cube's fields; false when
  // the user kept fields the cube lacks.
  bool SyncWithCube();
  // The cube's structure text: its blob "struct".
  virtual std::string CubeStructText(Tvq7OlapCube* cube);

  // Drill-down: shows the receipt behind the clicked cell.
  void ShowCheck();
  // Starts the video viewer at the clicked cell's moment.
  void PlayVideo();
  // The clicked cell's moment: a date-part and time-part pair of split
  // fields, or a date-time field, on a table axis; the user picks when
  // there are several. False when there is none, the choice is cancelled
  // or a value is not a moment.
  bool ChooseVideoMoment(TDateTime& moment);
  // Runs action 1 (receipt) or 2 (video): an abort is silent, other errors
  // show as an error box.
  void RunAction(int action);

  // The value of a dimension at the clicked cell; empty when none.
  virtual std::string DimValueAt(const std::string& name);

  // --- TOlapReport
  // The save dialog only with parameter 306 set; otherwise the proposed name.
  bool SelectExportFileName(std::string& fileName) override;
  void ExportDone(const std::string& fileName) override;
  // Value filters by upper-case field name; captions from the bound cube.
  void LoadFromStream(TStream& stream) override;
  // Confirmed filters of a report built here take the connected report server.
  bool ExecuteFilters(bool apply) override;
  TClass DimClass() override;
  std::string GetMemberCaption(const std::string& dimName, const std::string& key) override;
  void GetCubeData(TStream& stream) override;
  void LoadCubeData() override;
  void StoreReportText(TStream& stream, bool asNew) override;
  bool ReportNameExists(const std::string& name, bool& silent) override;
  void ResolveParameter(const std::string& name, std::string& value) override;
  // Lets other tasks run while the engine works long.
  bool Idle() override;
  // Bound dimensions filter by their items (restaurants only where there
  // are at least two); what neither that nor the field type covers gets a
  // text filter unless "noValueFilters".
  TClass FilterItemClassFor(tdCubeDim* dim) override;
  // The report server chosen in the report-server filter becomes the
  // report's, and its cube is loaded; false when none is chosen.
  bool FilterSourceChanged() override;

 protected:
  // The filter settings form, or with "OldFiltersForm" the old dialog.
  bool RunFilterDialog(bool cubeButton, bool& cubeChosen) override;

 public:
  // The cube window's buttons: 101 Save, 103 View Video, 102 Close without
  // saving (the window's creation adds them).
  void AddWindowButtons();
  void ButtonClicked(int32_t id);
  // Save: the layout back from the engine into the report definition.
  void SaveFromWindow();
  bool HideSaveButton = false;
  bool HideCloseButton = false;

  // With "clientBuildsTree" the tree is built here from the loaded rows.
  static bool ClientBuildsTree();
  static bool NoValueFilters();

 private:
  void VerifyCubeData(Tvq7OlapCube* cube);
  // Field captions from the cube's fields; a field the layout lacks is
  // logged (5081) when logMissing.
  void ApplyCubeCaptions(Tvq7OlapCube* cube, bool logMissing);
  // The cube window's placement in "user.ini" under the report's ident:
  // restored when the window is made, stored when the controller ends
  // (only after a window was made).
  void RestoreWindowPlacement();
  void StoreWindowPlacement();
  void SetWindowCaption();
  // The grid's colours, fonts and charset, the styles' fonts over the
  // built-in ones.
  void SetWindowLook();

  // With "clientBuildsTree": the cube file the engine loaded, kept for the
  // cube builder so the cube's data is fetched once; removed with the next
  // load or the controller.
  void DropClientCubeFile();
  std::string clientCubeFile_;

  int32_t cubeIdent_ = 0;
  std::string lastDimName_;
  TReferentCollection* lastDimCollection_ = nullptr;
  Tvq7OlapReport* report_ = nullptr;
  TVQReportServer* server_ = nullptr;
  bool windowCreated_ = false;
  // Expires with the controller: handlers handed to windows that outlive it
  // check it.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace vq
