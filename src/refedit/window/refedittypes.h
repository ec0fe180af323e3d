// Types the editor window is built from besides its tabs: the add command
// of a tab and item class (TvqAddAction) and the classifier a window makes
// over collections of its own choice (TInternalClassifier). GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "refs/items/classif.h"

namespace vq {

class TFlatTreeClassifierHelper;
class TReferentCollection;
class TReferentItem;
struct TvqTab;

// The parts of the window a command acts on.
enum class TvqArea : uint8_t { None, Groups, Items, Inspector };

// One add command: the tab whose collection receives the new item and the
// class it creates. The window makes two per tab and class, one for its
// tool bar and one for the tree and list menus.
class TvqAddAction {
 public:
  TvqAddAction() = default;
  TvqAddAction(int tabIndex, TClass itemClass, bool inToolbar)
      : TabIndex(tabIndex), ItemClass(itemClass), InToolbar(inToolbar) {}

  // The tab, as its index among the window's tabs (tabs are rebuilt, indexes
  // stay); -1 for the groups of the window's classifier.
  int TabIndex = -1;
  TClass ItemClass = nullptr;
  bool InToolbar = false;
  // The collection that receives the new item; the action's name among the window's.
  TReferentCollection* Collection = nullptr;
  std::string Name;
  // Set while the command would copy this item ("New (as copy)").
  TReferentItem* CreatingCopyOf = nullptr;
  // The group that receives the new item.
  TReferentItem* AddingToParent = nullptr;
  // The command was started by its shortcut, not by a bar item.
  bool ByShortcut = false;
  // The area whose command this is, as the last update found it.
  TvqArea Area = TvqArea::None;
  std::string Caption;
  std::string Hint;
  std::string ShortCut = "Ins";
  // Among the program's tool images; -1 none.
  int ImageIndex = -1;
  bool Visible = true;
  bool Enabled = false;
  // Runs the command (the window's ExecuteAddAction); false when nothing was made.
  std::function<bool(TvqAddAction&)> OnExecute;
  bool Execute() { return OnExecute && OnExecute(*this); }
};

// A classifier over leaf collections that an editor chooses: one flat level
// under its root, a flat-tree helper per collection, local (no server, no
// synchroniser) and alive while its own reference count is positive.
class TInternalClassifier : public TClassifier {
  VQ_OBJECT(TInternalClassifier, TClassifier)

 public:
  TInternalClassifier();
  ~TInternalClassifier() override;

  // Named name + "-" + the first number from 0 up that no registered
  // collection carries (unnamed while no reference manager runs), loaded
  // empty, with a reference count of 1.
  static TInternalClassifier* CreateInternalClassifier(const std::string& name);
  void AddLeafCollection(TReferentCollection* collection);
  void AddRef() { ++refs_; }
  // Frees the classifier when its count falls to 0 or below.
  void Release();
  int Refs() const { return refs_; }
  int HelperCount() const { return static_cast<int>(helpers_.size()); }
  // A reload only rebuilds the tree: the classifier has no source of its own.
  void LoadFromServer(bool reloadAll, const std::string& reason) override;

 private:
  std::vector<std::unique_ptr<TFlatTreeClassifierHelper>> helpers_;
  int refs_ = 0;
};

}  // namespace vq
