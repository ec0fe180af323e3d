// The print-layout designer: opens a receipt or report layout item on an
// in-memory layout report with its data source, lets the user edit pages,
// bands and memos beside the layout inspector, and on OK runs the layout once
// and stores its text back into the item. TMaketDesign holds the rules over a
// page-view model and an inspector model; TfmMaket is its window. EditMaket
// is what the layout row of a layout item opens. GUI thread only.
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "print/pdmain.h"

class QAction;
class QCheckBox;
class QComboBox;
class QCursor;
class QLabel;
class QMenu;
class QTabBar;
class QToolBar;
class QToolButton;

namespace vq {

class TUserDialogs;

class TMaket;
class TObjInsp;
class TObjInspModel;
class TPDDataSource;
class TPDList;
class TPDListModel;
class TPDMaketTranslateManager;

extern tErrorDescr eMaketNoDataSourceName;  // 486
extern tErrorDescr eMaketWrongDataSource;   // 496
extern tErrorDescr eMaketSampleDataFailed;  // 499
extern tErrorDescr eMaketInvalidFormat;     // 487

// The private clipboard format and the signature its blocks start with.
inline constexpr const char* kPDObjectFormat = "PDObject";
inline constexpr std::string_view kPDObjectSignature = "TPDObject";

// What opening reads of a layout item and its document.
struct TMaketOpening {
  std::string MaketName, DocumentName, DataSourceName;
  int32_t DocumentIdent = 0;
  int32_t Width = 40;
  // The stored layout text; may raise.
  std::function<std::string()> ReadText;
  // The data-source text the server builds for a report data source.
  std::function<std::string()> BuildOnServer;
};
TMaketOpening MaketOpeningOf(TMaket& maket);

// A layout report built for one layout item, with its data source; both
// live as long as this.
class TMaketSession {
 public:
  // Binds the data source of the item's document (raising 486, 496 or 489),
  // reads the layout text (487 logged and shown: an empty layout) and
  // converts it to display names; dialogs show what fails on the way.
  TMaketSession(const TMaketOpening& opening, TUserDialogs& dialogs);
  ~TMaketSession();

  TPDReport& Report() { return *report_; }
  TPDMaketTranslateManager& Translator() { return *translator_; }
  // The text read at opening (system names).
  const std::string& OriginalText() const { return original_; }
  // That text as the report saves it again (what an untouched layout gives).
  const std::string& LoadedText() const { return loaded_; }
  // The layout in system names, as it would be stored.
  std::string SystemText();
  // The dialogs it was opened with: its designer window asks through them.
  TUserDialogs& Dialogs() const { return dialogs_; }

 private:
  TUserDialogs& dialogs_;
  std::unique_ptr<TPDReport> report_;
  std::unique_ptr<TPDDataSource> source_;
  std::shared_ptr<TPDMaketTranslateManager> translator_;
  std::string original_, loaded_;
};

// The commands of the page view's popup that open one property's editor.
enum class TPDShortcut {
  DataSetName,
  Category,
  Filter,
  SortKeys,
  Script,
  Content,
  GroupFields,
  Format,
  Variables,
  UnionTables,
  RepParams,
  CalcFields
};
struct TPDShortcutState {
  bool Visible = false, Checked = false;
};

class TMaketDesign {
 public:
  enum TCreateMode { cmEdit, cmMemo, cmBand };

  // dialogs confirm deleting pages and objects.
  TMaketDesign(TMaketSession& session, TPDListModel& view, TObjInspModel& inspector, TUserDialogs& dialogs);
  ~TMaketDesign();

  TPDReport& Report() { return session_.Report(); }
  TMaketSession& Session() { return session_; }
  bool Modified() const { return modified_; }
  void SetModified() { modified_ = true; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);

  // --- pages
  TPDDocument* CurrentPage() const { return Report().CurrentDocument(); }
  void SetCurrentPage(TPDDocument* page);
  // Current page shown and selected, scale 100, tabs rebuilt, not modified.
  void ResetView();
  // "Sheet n" per page; the current page's tab is active.
  std::vector<std::string> PageTabs() const;
  int ActiveTab() const;
  void SelectTab(int index);
  bool CanInsertPage() const { return !readOnly_; }
  void InsertPage();
  bool CanDeletePage() const { return !readOnly_ && Report().GetPageCount() > 1; }
  // Asks first; the page before becomes current (the new first one after the first).
  void DeletePage();
  // The page view's scale in per cent, and the scale box's entry: a reset
  // shows 100 on entry 3, a new page sets 100 and leaves the entry.
  int Scale() const { return scale_; }
  int ScaleIndex() const { return scaleIndex_; }
  // Entry 0 to 7 of the scale box: 25, 50, 75, 100, 125, 150, 200, 300.
  void ChooseScale(int index);

  // --- selection and modes
  TPDObject* Selected() const { return selected_; }
  void SelectObject(TPDObject* object);
  TCreateMode CreateMode() const { return mode_; }
  void SetCreateMode(TCreateMode mode);
  // The assistant armed creation: the mode follows the page view's cursor.
  void CreationModeChanged();

  // Places an object of the current mode (or the inspector's pick) in the
  // page-cell rectangle; true when one was made.
  bool PlaceNewObject(TPDRect rect);
  // Asks first; nothing in read-only mode.
  void DeleteObject(TPDObject* object);
  bool CanDelete() const;

  // --- clipboard blocks
  bool CanCopy() const;
  // "TPDObject" and the selection's binary component stream; empty without one.
  std::string Copy() const;
  bool CanPaste(bool clipboardHasBlock) const;
  // True when the block was pasted; a block without the signature, a
  // truncated one or one of another class changes nothing.
  bool Paste(const std::string& block);
  // Copy, then delete with confirmation; the block or empty.
  std::string Cut();

  // --- memo alignment
  bool CanAlign() const { return ObjectAs<TPDMemo>(selected_) != nullptr; }
  bool AlignmentDown(TAlignment alignment) const;
  void SetAlignment(TAlignment alignment);

  // --- property shortcuts
  TPDShortcutState ShortcutState(TPDShortcut shortcut) const;
  static const char* ShortcutProperty(TPDShortcut shortcut);
  static const char* ShortcutCaption(TPDShortcut shortcut);
  // The default property of the selection ("" for none).
  std::string DefaultProperty() const;

  // --- files and names
  void ExportTo(const std::string& fileName);
  void ImportFrom(const std::string& fileName);
  void SetSystemNames(bool on);
  bool SystemNames() const;

  // The preview of a copy run over the data source, made from the stored
  // (system-name) form; the display names come back afterwards.
  void Preview();
  // Closing with OK: a scratch copy runs once (its errors propagate, the
  // current page stays).
  void TrialRun();
  // After OK: the layout text to store, empty when it equals the text read
  // at opening or the design is read-only.
  std::string ChangedText();

  // The inspector is told what changed.
  void InspectorValueChanged();

  // --- tool bars ("File", "Objects", "Edit", "View") and the status bar
  enum TPanel { pnFile, pnObjects, pnEdit, pnView };
  bool PanelVisible(TPanel panel) const { return panels_[panel]; }
  // A panel command's check mark: the panel is visible, and for "File" and
  // "Edit" the design is not read-only.
  bool PanelChecked(TPanel panel) const;
  void TogglePanel(TPanel panel) { panels_[panel] = !panels_[panel]; }
  bool StatusBarVisible() const { return statusBar_; }
  void ToggleStatusBar() { statusBar_ = !statusBar_; }
  bool CanPreview() const { return Report().GetPageCount() > 0; }
  bool CanCreateMemo() const { return CurrentPage() != nullptr; }
  bool CanCreateBand() const { return CurrentPage() != nullptr && !readOnly_; }

 private:
  TPDReport& Report() const { return session_.Report(); }
  TPDObject* CreateObject(TClass cls, TPDContainer* container, const TPDRect& rect);

  TMaketSession& session_;
  TPDListModel& view_;
  TObjInspModel& inspector_;
  TUserDialogs& dialogs_;
  TPDObject* selected_ = nullptr;
  TCreateMode mode_ = cmEdit;
  bool modified_ = false;
  bool readOnly_ = false;
  bool guard_ = false;
  int scale_ = 100;
  int scaleIndex_ = 3;
  bool panels_[4] = {true, true, true, true};
  bool statusBar_ = true;
};

// The cursors of the creation modes, made from the program's cursor
// resources "CRMEMO" and "CRBAND", in the screen's cursor slots 5 and 6;
// any other slot gives the arrow.
QCursor DesignerCursor(int slot);
// The page view's font: the layout font the program names (system
// parameter 158), "Courier New" when it names none.
std::string PageViewFontName();

// The designer's window over a design. Its commands are named actions
// ("aOMemo", "aFilePanel", "aDataSetName", ...) shared by the tool bars and
// the popup menus.
class TfmMaket : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfmMaket(TMaketSession& session, QWidget* parent = nullptr);
  ~TfmMaket() override;

  TMaketDesign& Design() { return *design_; }
  TObjInsp* GetInspector() const { return inspector_; }
  TPDList* PageView() const { return pageView_; }
  // OK, Cancel and "System names": shown only while the window runs modally.
  QWidget* ModalPanel() const { return pnlModal_; }
  QTabBar* PageTabs() const { return tabs_; }
  // Panel 1 of the status bar: the cell under the mouse, or "No page".
  QLabel* CellStatus() const { return statusCell_; }
  QWidget* ScrollBox() const { return scrollBox_; }
  // Panel 3: the hint of the command or object under the mouse.
  QLabel* HintStatus() const { return statusHint_; }
  // Refreshes tabs, view and inspector from the design.
  void Refresh();
  // Modal: true for OK after a trial run that passed.
  bool RunModal();
  // The command of that name ("aOBand", "aViewPanel", ...); null for none.
  QAction* Action(const std::string& name) const;
  // The tool bar of a panel ("FilePanel", "ObjectPanel", "EditPanel", "ViewPanel").
  QToolBar* Panel(TMaketDesign::TPanel panel) const { return panels_[panel]; }
  // The control bar's popup: the panel commands for "File", "Edit", "Objects", "View".
  QMenu* createPopupMenu() override;
  // The page view's popup with the commands' states for the selection.
  QMenu* PagePopup();

 private:
  void BuildActions();
  void ShowCursor();
  void Place(TPDRect rect);
  void CopyToClipboard();
  void PasteFromClipboard();

  TMaketSession& session_;
  TObjInsp* inspector_;
  TPDList* pageView_;
  std::unique_ptr<TMaketDesign> design_;
  QTabBar* tabs_;
  QComboBox* scaleBox_;
  QCheckBox* chkSystemNames_;
  QLabel *statusModified_, *statusCell_, *statusHint_;
  // The scroll box's area around the page view.
  QWidget* scrollBox_ = nullptr;
  QWidget* pnlModal_;
  bool accepted_ = false;
  // The mode buttons and the alignment buttons, kept in step by Refresh.
  std::vector<QAction*> modeActions_, alignActions_;
  QAction *aNewPage_ = nullptr, *aDelPage_ = nullptr, *aOBand_ = nullptr, *aOMemo_ = nullptr, *aPreview_ = nullptr;
  QAction *aECopy_ = nullptr, *aECut_ = nullptr, *aEPaste_ = nullptr, *aDelete_ = nullptr;
  QAction* panelActions_[4] = {};
  QAction* aStatusBar_ = nullptr;
  QToolBar* panels_[4] = {};
  std::vector<QAction*> shortcutActions_;
  QMenu* pagePopup_ = nullptr;
  // The page-view cell where the page popup opened (its create commands place there).
  TPDRect popupCell_{};
  // The slot whose cursor the page view shows now.
  int cursorSlot_ = -1;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// What a designer run returns to its caller: shows the designer modally.
bool ShowMaketDesigner(TfmMaket* form);
// Opens the designer on the layout item through dialogs (those of the row
// that asks): true when OK stored a changed text (never in read-only mode).
bool EditMaket(TMaket* maket, bool readOnly, TUserDialogs& dialogs);
// The data-source text the reference server builds for the layout's
// document ("RefBuildDataSource"; an unanswered call raises).
std::string BuildDataSourceOnServer(TMaket* layout);
// Fills the layout row's hook and the server's data-source build (the
// program's start-up).
void InstallMaketDesigner();

}  // namespace vq
