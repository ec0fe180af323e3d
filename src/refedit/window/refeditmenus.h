// The editor window's view menus and its move and group-navigation
// commands: "&View" (the view modes, the list styles "Icons", "Small Icons"
// and "List", "A&rrange Items", "&Panels" and "Enter &Navigation"), "&Edit"
// ("Select &All", "Move Up", "Move Down") and the tool bar's "Level up",
// "Previous groups" and "Next groups". The actions belong to the view, so
// CommandAction finds them by name and their keys work where its others do;
// the rows' and the tree's menus offer them too. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "refedit/tree/classtree.h"

class QAction;
class QKeySequence;
class QMenu;
class QTimer;

namespace vq {

class TfmRefEditView;
class TfmRefEdit;
class TReferentCollection;
class TReferentItem;

// The list view's styles as the list-style commands set them (tag - 16).
enum class TListViewStyle : int { Icons = 0, SmallIcons = 1, List = 2, Report = 3 };

class TRefEditMenus : public QObject {
 public:
  // Adds the commands to view and its tool bar and menus; a child of view.
  explicit TRefEditMenus(TfmRefEditView& view);

  // Brings the states, captions and check marks of the commands up to date
  // (a short timer does it too, and every menu before it opens).
  void UpdateStates();
  // The "&View" and "&Edit" menus of the tool bar, and "A&rrange Items".
  QMenu* ViewMenu() const { return viewMenu_; }
  QMenu* EditMenu() const { return editMenu_; }
  QMenu* ArrangeMenu() const { return arrangeMenu_; }
  TListViewStyle ListStyle() const { return listStyle_; }
  // Gives the window its edit templates (the template box on the tool bar,
  // "&Templates" under "&Panels", the two resets under "Reset View
  // Settings"); userName names the user's own settings. Until then the
  // reset submenu stays disabled.
  void UseTemplates(const std::string& userName);

 private:
  // What a Move Up/Down command works on: the row item of the one selected
  // object of the focused area, its neighbour in the priority order, and
  // the command's state.
  struct TMoveTarget {
    TReferentItem* Item = nullptr;
    TReferentItem* Neighbour = nullptr;
    bool Visible = false;
    bool Enabled = false;
  };
  QAction* Add(const char* name, const char* caption, const char* hint, const QKeySequence& keys,
               std::function<void()> run);
  void BuildArrangeCommands();
  void BuildViewCommands();
  void BuildMoveCommands();
  void BuildNavigationCommands();
  void BuildMenus();
  TMoveTarget MoveTarget(bool up);
  void Move(bool up);
  void Arrange(TvqArrangeStyle style);
  void SetListStyle(TListViewStyle style);
  void SetGridNavigation(int action);
  // The groups' common parent node's group when "Level up" applies.
  bool LevelUpTarget(TReferentItem*& parent);

  TfmRefEditView& view_;
  TfmRefEdit& window_;
  QMenu* viewMenu_ = nullptr;
  QMenu* editMenu_ = nullptr;
  QMenu* arrangeMenu_ = nullptr;
  QMenu* panelsMenu_ = nullptr;
  QMenu* navigationMenu_ = nullptr;
  QMenu* resetMenu_ = nullptr;
  QAction* templateBox_ = nullptr;
  QPointer<QWidget> templateWidget_;
  QTimer* timer_ = nullptr;
  TListViewStyle listStyle_ = TListViewStyle::Report;
};

// Installs the commands into a view that was just built.
TRefEditMenus* InstallRefEditMenus(TfmRefEditView& view);
// The commands installed into view; null without.
TRefEditMenus* RefEditMenusOf(const TfmRefEditView& view);

}  // namespace vq
