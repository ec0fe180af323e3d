// The reference-book menu on the main frame: the entries of the menu table
// as Qt menus merged into the frame's menu bar, the model's states shown on
// their actions, and the handlers: editor forms open in the frame's MDI area
// (one window per form class, reused), the menu's own commands run here.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "refedit/window/refeditreg.h"
#include "shell/menus/pluginmenu.h"
#include "shell/menus/refmenu.h"
#include "ui/mdiform.h"

class QAction;
class QMenu;

namespace vq {

class TfmMain;
class TMainMenuSyncMenu;
class TfmRefEdit;
class TfmRefEditView;
class TfmFiltersWindow;
class TTradeGroupBar;
class TUserDialogs;
struct TRefFormWindowOwner;

// An MDI child that shows one editor form and owns it; the frame shows the
// view's tool bar as a bar of its own while the window is active.
class TRefFormWindow : public QWidget, public IMdiToolBarForm {
  Q_OBJECT
 public:
  // Creates the form of formClass with the opener's dialogs, runs its set-up and shows it.
  TRefFormWindow(TRefEditFormClass formClass, TUserDialogs& dialogs, QWidget* parent);
  ~TRefFormWindow() override;
  TfmRefEdit& Form() { return *form_; }
  TfmRefEditView& View() { return *view_; }
  // The usage form's own window around the view; null for other forms.
  TfmFiltersWindow* FiltersWindow() const { return filters_; }
  const std::string& FormClassName() const { return className_; }

  QToolBar* GetMergedBar() const override { return mergedBar_.data(); }
  void SetMergedBar(QToolBar* bar) override { mergedBar_ = bar; }
  // Neither an MDI child nor with a tool bar (a window with a view has one).
  bool IsStandAlone() const override;
  QToolBar* GetOwnToolBar() const override;

 protected:
  // The frame's message 9780 (alternative data language switched) reaches the view.
  bool event(QEvent* event) override;

 private:
  std::string className_;
  std::unique_ptr<TRefFormWindowOwner> owner_;
  std::unique_ptr<TfmRefEdit> form_;
  TfmRefEditView* view_ = nullptr;
  TfmFiltersWindow* filters_ = nullptr;
  QPointer<QToolBar> mergedBar_;
};

// The selection dialog over the editable items of a collection: the chosen
// ident, -1 when cancelled or nothing was selected.
int32_t SelectItemFromList(int32_t refNo, int32_t preselect);

class TRefMenu : public QObject {
  Q_OBJECT
 public:
  // Builds the menus and merges them into frame; remoteSupportCommand is
  // the program "Team Viewer" runs (empty: the entry stays disabled).
  TRefMenu(TfmMain& frame, std::vector<std::string> args, std::string remoteSupportCommand);
  ~TRefMenu() override;

  TRefMenuModel& Model() { return model_; }
  // The actions of an item (an item linked twice has two); the first or null.
  QAction* Action(const std::string& name) const;
  QMenu* Menu(const std::string& name) const;
  // The program's answers for the menu state update.
  TRefMenuInputs Inputs() const;
  // The update after each rights pass of the frame: the model, then the
  // actions; it also gives the frame its help handler, ShowHelp, when the
  // frame has none.
  void UpdateMenuState();
  // The frame's help actions: tag 1 the active reference editor's context
  // help (the program's main topic when no reference editor is active),
  // tag 2 the interface topic; both through the program's dialogs.
  void ShowHelp(int tag);
  // Runs the handler of an entry (a click).
  void Trigger(const TRefMenuEntry& entry);
  // Opens (or brings forward) the window of an editor form; null when the
  // program has no such form (an editor form or a usage form). A menu
  // command's window asks through the program's dialogs.
  TRefFormWindow* OpenForm(const std::string& formClass);
  // The same for a form class in hand, a new window made with the opener's
  // dialogs; while the menu lives, the editors' "Open usage" and "Find In
  // Main Hierarchy" open their forms here (the start-up routes
  // OpenRefEditFormHook to the menu, OpenEditorFormsIn).
  TRefFormWindow* OpenForm(TRefEditFormClass formClass, TUserDialogs& dialogs);
  // Whether the program has the entry's target.
  bool TargetAvailable(const TRefMenuEntry& entry) const;
  // The GUID table of the entries (built-in ones added by the state update).
  const TMenuGuidTable& Guids() const { return guids_; }
  // The action of the entry a GUID names; null when none.
  QAction* FindMenuItemByGuid(const std::string& guid) const;
  // A plug-in's entry by GUID, made once and linked into target each call:
  // a submenu with flag bit 16, else a button that opens the plug-in by its
  // GUID; flag bit 8 puts a group break before the link.
  QAction* MakeMainMenuItem(const std::string& guid, QMenu* target, int flags);
  // Who opens a plug-in's window by name and caption: the station GUI while it
  // lives; without one (an empty function) a plug-in entry opens nothing.
  using TPluginOpener = std::function<void(const std::string& name, const std::string& caption)>;
  void SetPluginOpener(TPluginOpener opener) { pluginOpener_ = std::move(opener); }
  // Fills "Current Restaurant" (its first opening, and after a restaurant changed).
  void BuildRestaurantMenu();
  // The frame's caption: the title, the manager's restaurant, the reporting
  // server found by this station's server name and that server's network
  // name, "N/A" for each one missing.
  void UpdateMainCaption();
  // Fills "Reports" anew (each opening) and answers the number of reports in it.
  int BuildReportsMenu();
  // After login: "Reports" is never shown when it holds no report.
  void HideEmptyReports();
  TTradeGroupBar& TradeGroupBar() const { return *tradeGroupBar_; }
  // The synchronisation sub-menus' binding to their tree.
  TMainMenuSyncMenu& SyncMenu() const { return *syncMenu_; }

 private:
  void Build();
  void ApplyStates();
  void RunCommand(const TRefMenuEntry& entry);

  TfmMain& frame_;
  std::vector<std::string> args_;
  std::string remoteSupport_;
  TRefMenuModel model_;
  std::multimap<std::string, QAction*> actions_;
  std::map<std::string, QMenu*> menus_;
  TMenuGuidTable guids_;
  TTradeGroupBar* tradeGroupBar_ = nullptr;
  TMainMenuSyncMenu* syncMenu_ = nullptr;
  TPluginOpener pluginOpener_;
};

}  // namespace vq
