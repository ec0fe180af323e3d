// The main menu's synchronisation sub-menus (restaurants, regions, concepts,
// franchises) over one synchronisation menu tree: each entry a sub-menu
// filled when it opens, each flag a sub-menu of "Allow" and "Deny" whose
// image tells the flag's state over the entry's scope. GUI thread only.
#pragma once

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace vq {

class TSyncMenuDataColl;
class TSyncMenuDataItem;
class TSyncModeDataItem;

// The tool image of a flag's state: 70 none, 72 full, 71 partial.
int SyncFlagStateImage(int state);

class TMainMenuSyncMenu : public QObject {
  Q_OBJECT
 public:
  explicit TMainMenuSyncMenu(QObject* parent = nullptr);
  ~TMainMenuSyncMenu() override;

  // Binds each sub-menu (any may be null) to the tree's root entry of
  // restaurants, regions, concepts and franchises; the roots are built once,
  // now when the class infos are loaded, else at the first popup.
  void Attach(QMenu* restaurants, QMenu* regions, QMenu* concepts, QMenu* franchises);
  // Expands the menu's entry and shows its children: found by name
  // ("SYNCMENU" + class name + ident) or made, captions and flag images
  // brought up to date, entries of targets the user may not see hidden.
  void PopupEntry(QMenu* menu);
  // Allow (true) or Deny for the flag's scope; errors are shown, not raised.
  void SetFlag(TSyncModeDataItem* flag, bool allow);

  TSyncMenuDataColl* Tree() const { return tree_.get(); }
  // The menu item made for an entry of that name; null before its popup.
  QAction* Item(const std::string& name) const;

 private:
  bool RootsReady() const;
  void BuildRoots();
  // The entry a sub-menu shows; a bound top sub-menu finds its root entry
  // at its first popup.
  TSyncMenuDataItem* EntryOf(QMenu* menu);
  void Bind(QMenu* menu, TSyncMenuDataItem* entry);

  std::unique_ptr<TSyncMenuDataColl> tree_;
  bool rootsBuilt_ = false;
  std::map<QMenu*, int32_t> scopes_;
  std::map<QMenu*, TSyncMenuDataItem*> entries_;
  std::map<std::string, QAction*> items_;
};

}  // namespace vq
