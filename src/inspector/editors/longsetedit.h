// The editor of a bit set whose bits name items of one collection (a role's
// privileges and rights, a station's devices...): the row shows the set as
// "[a, b]" with the element captions in caption order, takes a typed list,
// has one check-box sub-row per element and the buttons "...", "+", "-" and
// "*"; the dialog button opens the chooser, a tree of groups and their
// elements with tri-state check boxes. Descendants change which items are
// elements, which may change, and what a change implies for others
// (BeforeBitChange runs before every bit the editor changes, whatever the
// way: typing, the buttons, a sub-row, the chooser).
//
// TLongSetChooseModel is the chooser's headless model, TfmLongSetChoose its
// thin dialog. TPrivilegesEdit is the role's privileges: a privilege goes
// with the privileges whose included list names it (switching on) or that
// it includes (switching off), and the user must hold every privilege the
// change would switch, or nothing changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "inspector/base/propedit.h"
#include "rtl/hook.h"
#include "ui/vqform.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vq {

class TLongSet;
class TReferentCollection;
class TReferentItem;
struct TNotifyArgs;

// The collection whose items a class's bit-set property names; 0 when none.
void RegisterLongSetProperty(const std::string& className, const std::string& propName, int32_t refNo);
int32_t LongSetPropertyRefNo(TObject* object, const std::string& propName);

class TLongSetChooseModel;

class TLongSetProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TLongSetProperty, TvqPropertyEditor);
  ~TLongSetProperty() override;
  // Binding to the first object subscribes to the element collection: an
  // insert, update or delete there rebuilds the rows of the inspectors that
  // show this editor (deferred, never inside the notification).
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;

  bool GetAttribute(int attribute) override;
  int GetEditLimit() override { return 10000; }
  TTypeKind GetPropKind() override { return tkLString; }
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  bool AllEqual() override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  void ButtonClick(TEditInfo& info) override;
  void Edit(bool readOnly) override;

  // The element collection: the registered one of the first object's property.
  virtual int32_t GetElementRefNo();
  virtual bool LongSetSuitableItem(TReferentItem* item, bool flag);
  virtual bool ShowSubItemProp(TReferentItem*) { return true; }
  virtual bool CanChangeItem(TReferentItem*) { return true; }
  // The set of the inspected object at index; null when the property is
  // not of class type. A one-group editor reads the set from elsewhere.
  virtual TLongSet* GetLongSetAt(int index);
  // One group only: the property's ordinal value is the chosen group (an
  // item that GroupOfElement answers) and the set holds elements of it alone.
  virtual bool GetOneGroupOnlyMode() { return false; }
  virtual std::string GetRefFieldName() { return "Sifr"; }
  virtual int32_t GetItemBit(TReferentItem* item);
  virtual bool GetChooseTerminals() { return true; }
  // The group an element is shown under in the chooser: its classifier
  // parent; null at the top level.
  virtual TReferentItem* GroupOfElement(TReferentItem* element);
  virtual std::string GetFormCaption(TReferentCollection* collection);
  virtual void ValueChanged(TReferentItem*, TLongSet*) { changed_ = true; }
  // The help text the chooser shows for an element or group; empty in the base.
  virtual std::string GetCurrentHelp(TReferentItem*) { return {}; }
  // Whether GetCurrentHelp answers: the chooser then shows its help label.
  virtual bool HasOwnHelp() { return false; }
  // Raises to refuse the change; may change other bits of the set itself.
  virtual void BeforeBitChange(TReferentItem*, TLongSet*, bool) {}

  // The elements in caption order; empty while the collection is missing or not loaded.
  std::vector<std::pair<std::string, TReferentItem*>> Elements();
  bool CollectionAvailable();
  // One bit of a set, with BeforeBitChange before and ValueChanged after;
  // nothing when the bit already has that value.
  void ChangeBit(TReferentItem* element, TLongSet* set, bool on);
  bool WasChanged() const { return changed_; }
  void ClearChanged() { changed_ = false; }
  // The groups of the elements in caption order (one-group mode chooses among them).
  std::vector<TReferentItem*> Groups();
  // One-group mode: the group the ordinal value names; null for 0 or an unknown ident.
  TReferentItem* ChosenGroup();

  // The item help event: a help text for the chooser's focused item; the
  // chooser shows its help label only when it is set.
  std::function<void(TReferentItem* item, std::string& text)> OnItemHelp;

 private:
  void Watch(TReferentCollection* collection);
  void CollectionChanged(const TNotifyArgs& args);
  bool changed_ = false;
  TReferentCollection* watched_ = nullptr;
};

// One element of the set as a check-box row.
class TLongSetElementProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR_CLASS(TLongSetElementProperty, TvqPropertyEditor);
  TLongSetElementProperty(TObject* owner, int count, TvqPropertyEditor* parent, TReferentItem* element = nullptr,
                          std::string caption = {});
  bool GetAttribute(int attribute) override;
  bool AllEqual() override;
  void GetName(std::string& name) override { name = caption_; }
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
  TReferentItem* Element() const { return element_; }

 private:
  TLongSetProperty* set_;
  TReferentItem* element_;
  std::string caption_;
  int32_t bit_;
};

// The chooser: top-level groups with their elements (elements without a
// group at the top level), groups before elements, each by caption.
class TLongSetChooseModel {
 public:
  enum { kUnchecked = 1, kPartly = 2, kFully = 3, kChecked = 4 };
  enum TToggle { tToggle = 0, tSet = 1, tClear = 2 };
  struct TNode {
    TReferentItem* Item = nullptr;
    std::string Caption;
    bool Group = false;
    std::vector<int> Children;
    int Parent = -1;
  };

  // Fills the tree for the editor's first object; false (nothing to choose)
  // when the element collection is missing or not loaded.
  bool Execute(TLongSetProperty& editor);
  const std::vector<TNode>& Nodes() const { return nodes_; }
  const std::vector<int>& TopNodes() const { return top_; }
  std::string Caption() const { return caption_; }
  int State(int node) const;
  // Toggles, sets or clears a node (a group: all its elements); refusals
  // of BeforeBitChange pass on, the bits changed before them stay in the copy.
  void Toggle(int node, TToggle mode);
  TLongSet* Working() const { return working_.get(); }
  // OK: every inspected object's set takes the working copy; false when no
  // element was changed.
  bool Apply();
  int FindNode(const std::string& caption) const;
  // One-group mode and the group the checked elements belong to (null: none).
  bool OneGroup() const { return oneGroup_; }
  TReferentItem* SelectedGroup() const { return selected_; }
  // The editor's help text of a node's item; HasHelp: the editor has a help event.
  bool HasHelp() const;
  std::string HelpText(int node) const;

 private:
  // In one-group mode the selected group follows the checked elements.
  void FollowGroup(int node);
  bool InSelectedGroup(int node) const;
  bool oneGroup_ = false;
  TReferentItem* selected_ = nullptr;
  int Add(TReferentItem* item, bool group, int parent);
  void SetElement(int node, bool on);
  TLongSetProperty* editor_ = nullptr;
  std::vector<TNode> nodes_;
  std::vector<int> top_;
  std::unique_ptr<TLongSet> working_;
  std::string caption_;
};

// Runs the chooser modally; true for OK. The default shows TfmLongSetChoose.
bool RunLongSetChooser(TLongSetChooseModel& model);

class TfmLongSetChoose : public TvqUnicodeForm {
  Q_OBJECT
 public:
  explicit TfmLongSetChoose(TLongSetChooseModel& model, QWidget* parent = nullptr);
  QTreeWidget* Tree() const { return tree_; }
  // The help text of the focused node.
  QLabel* HelpLabel() const { return help_; }
  // Shows the node states again.
  void Refresh();

 private:
  TLongSetChooseModel& model_;
  QTreeWidget* tree_;
  QLabel* help_;
  std::vector<QTreeWidgetItem*> items_;
};

// A role's privileges (elements: the privileges, collection 93, under their groups, 92).
class TPrivilegesEdit : public TLongSetProperty {
  VQ_PROPERTY_EDITOR(TPrivilegesEdit, TLongSetProperty);
  int32_t GetElementRefNo() override;
  TReferentItem* GroupOfElement(TReferentItem* element) override;
  void BeforeBitChange(TReferentItem* element, TLongSet* set, bool on) override;
  // The privileges a switch of number to on would switch besides it
  // (transitively), those whose bit differs from on in set.
  static std::vector<int32_t> Propagation(int32_t number, const TLongSet& set, bool on);
  // "[group] name:" and the description; "[name]" for a group.
  std::string GetCurrentHelp(TReferentItem* item) override;
  bool HasOwnHelp() override { return true; }
};

// Registers the long-set editors of the roles, once.
void RegisterLongSetEditors();

}  // namespace vq
