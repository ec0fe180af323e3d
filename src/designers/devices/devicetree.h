// The device tree of one cash station or cash group without its window:
// the module tree built from the item's configuration list, one grid row
// per node, and every change a user makes (drop from the driver list or
// another tree, move within the tree, paste, replace, delete) with its
// checks, questions and the events the station-setup editor listens to.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/stations/hardware.h"
#include "domain/stations/workmodules.h"

namespace vq {

class TCoreDragContainer;
class TReferentItem;
class TServerCalls;
class TUserDialogs;

// Slot icons 0 to 5 by slot kind; 6 for an unknown module.
inline constexpr int32_t kUnknownModuleIcon = 6;

// The events of a change. OnModuleModifying answers whether editing may
// go on (the item could be put into editing); no ends the change unmade.
struct TDeviceTreeEvents {
  std::function<void()> OnDeviceChanged;
  std::function<void()> OnViewUsingList;
  std::function<bool()> OnModuleModifying;
  std::function<void()> OnModuleModified;
  std::function<void(const std::string& text)> OnDropRestricted;
};

class TDeviceTreeModel {
 public:
  // Takes a copy of the program's module list (fetched when still empty);
  // dialogs confirm replacing and deleting and tell refusals; the parameter
  // templates go through calls.
  TDeviceTreeModel(TUserDialogs& dialogs, TServerCalls& calls);
  ~TDeviceTreeModel();
  TDeviceTreeModel(const TDeviceTreeModel&) = delete;
  TDeviceTreeModel& operator=(const TDeviceTreeModel&) = delete;

  TDeviceTreeEvents Events;

  // A station, a cash group or nothing; a new item rebuilds the tree.
  void SetEditedItem(TReferentItem* item);
  TReferentItem* EditedItem() const { return edited_; }
  // The tree from the edited item's configuration list (empty without one).
  void ReloadTree();

  THardConfig& Config() { return *config_; }
  TWModDescList& Modules() { return *modules_; }
  THardNode* SelectedNode() const { return selected_; }

  // --- grid rows: one per node, in tree order
  int32_t RowCount() const;
  THardNode* RowNode(int32_t row) const;
  int32_t CurrentRow() const { return row_; }
  // Only rows with a module can be selected; false for others.
  bool SelectRow(int32_t row);
  // Keeps the current row in range (moving back to a selectable one) and
  // selects its node.
  void RefreshGrid();
  // The row's text: instance name, "Unknown device: %s", or three blanks.
  static std::string RowText(const THardNode& node);
  static int32_t SlotIcon(const THardNode& node);
  // The slot index shown before the icon; 0 for none.
  static int32_t ShownSlotIndex(const THardNode& node);
  // Whether the drop icon shows on the row while a module is dragged.
  bool ShowsDropIcon(int32_t row) const;

  // --- the driver list
  // Whether the driver list offers the module to the edited item.
  bool AcceptsModule(TWModDescript* descript) const;
  // The top-level modules of the reference group of parameter 342 and its
  // stations (none when the parameter is 0 or names no group).
  void LoadReferenceModules();
  int32_t ReferenceGroup() const { return referenceGroup_; }
  const std::vector<std::string>& ReferenceModules() const { return referenceModules_; }

  // --- dragging
  // Marks the nodes that accept the dragged module and works out where it
  // may go; the restriction text goes to OnDropRestricted.
  void DragEnter(const TCoreDragContainer& module);
  void DragLeave();
  bool DragOver(int32_t row) const;
  // Places the dragged module on row (-1: the top level); false when
  // nothing changed.
  bool Drop(const TCoreDragContainer& module, int32_t row);
  bool DropEvaluated() const { return dropEvaluated_; }
  bool DropAsTopLevel() const { return dropAsTopLevel_; }
  const std::string& DropRestriction() const { return dropRestriction_; }

  // --- the actions
  bool CanDelete() const;
  bool CanCopy() const;
  bool CanPaste();
  bool CanViewUsingList() const;
  // Asks, then refuses while modules are plugged in or active logical
  // devices run the module.
  bool Delete();
  void Copy();
  bool Paste();

  // --- parameter templates kept by the reference server
  // Whether the selected node holds a module whose values a template takes.
  bool CanUseTemplates() const;
  // The selected module's values stored under line ("FILE" or "FILE:NAME").
  void SaveTemplate(const std::string& line);
  // The values of line put into the selected module, inside the change
  // events; the tree is refreshed also when the call fails.
  void LoadTemplate(const std::string& line);
  // "Template:": the selected module's values saved as FILE:text and the
  // template list read again; false when nothing was saved.
  bool SaveTypedTemplate(const std::string& text);
  // Whether the reference server keeps templates for this tree now.
  bool TemplatesReachable() const;
  // The template list read again from the server (DeviceTemplateNames).
  void ReadTemplateNames();

 private:
  // The acceptance of a module by every node (moved: the quick check); the
  // placement limits set where it may go.
  void Evaluate(TWModDescript* descript, bool moved);
  void SetSelectedNode(THardNode* node);
  // The change inside the events; false when editing may not go on.
  bool RunChange(const std::function<void()>& change);
  // "Replace device ..." and the plugged-modules refusal; true to go on.
  bool ConfirmReplace(TWModDescript* descript, THardNode* target);
  // A module from the driver list (not a paste) also takes its default
  // template when the server keeps one.
  bool PlaceDescript(TWModDescript* descript, THardNode* target, bool loadDefault = false);
  bool LoadTemplateInto(THardNode* node, const std::string& line, bool missingOk);
  // A copy of source with its plugged modules onto target (null: the top
  // level); from this tree, its old place goes.
  bool PlaceNode(const THardNode& source, THardNode* target, bool ownTree);
  void SelectModuleRow(const std::string& fileName, int32_t number);

  std::unique_ptr<TWModDescList> modules_;
  std::unique_ptr<THardConfig> config_;
  TReferentItem* edited_ = nullptr;
  THardNode* selected_ = nullptr;
  int32_t row_ = 0;
  bool dropEvaluated_ = false;
  bool dropAsTopLevel_ = false;
  std::string dropRestriction_;
  int32_t referenceGroup_ = 0;
  std::vector<std::string> referenceModules_;
  TUserDialogs& dialogs_;
  TServerCalls& calls_;
};

}  // namespace vq
