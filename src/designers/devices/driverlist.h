// The driver list: the palette of work modules from which modules are
// dragged or copied into a station's or cash group's device tree. The
// module classes with their captions, the modules of the chosen class that
// the open device tree accepts, the drag object and the module clipboard
// that the driver list and every device tree share. One window serves the
// whole program. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "domain/stations/workmodules.h"

namespace vq {

class THardNode;
class THardNodeList;

// The caption of a module class (translated); "Class: %s" for others.
std::string ModuleClassCaption(int32_t aClass);

// A module in transit: a copy of a descriptor from the driver list, or of
// a tree node with its plugged modules; and the window it came from.
class TCoreDragContainer {
 public:
  TCoreDragContainer(const TWModDescript& descript, const void* source);
  TCoreDragContainer(const THardNode& node, const void* source);
  ~TCoreDragContainer();
  TCoreDragContainer(const TCoreDragContainer&) = delete;
  TCoreDragContainer& operator=(const TCoreDragContainer&) = delete;

  // One of the two is set.
  TWModDescript* Descript() const;
  THardNode* Node() const;
  const void* Source() const { return source_; }

 private:
  std::unique_ptr<TWModDescList> descript_;
  std::unique_ptr<THardNodeList> node_;
  const void* source_;
};

// The drag under way (null when none) and the module last copied.
std::unique_ptr<TCoreDragContainer>& CurrentDragContainer();
std::unique_ptr<TCoreDragContainer>& ModuleClipboard();
// A copy of the module goes to the clipboard and every form hears of it
// (message 1075 with 1001).
void CopyToModuleClipboard(std::unique_ptr<TCoreDragContainer> module);
inline constexpr int32_t kModuleCopied = 1001;

// The driver list without its window: classes on the left, the modules of
// the current class on the right, both through the open tree's filter.
class TDriverListModel {
 public:
  TDriverListModel();
  ~TDriverListModel();

  // The filter of the device tree that opened the list, and that tree; a
  // call without a filter keeps the stored one.
  void SetFilter(TWModFilter filter, const void* owner);
  const void* FilterOwner() const { return filterOwner_; }
  // The filter of owner dropped (the list then offers every module); true
  // when owner's was the stored one. A tree that goes takes its filter along,
  // which reads the tree.
  bool DropFilterOf(const void* owner);
  // A copy of the program's module list (fetched when load and still empty);
  // then Rebuild, also when the copy fails.
  void TakeModules(bool load);
  TWModDescList& Modules() { return *modules_; }

  // The classes of the accepted modules; the current class kept when it
  // still has modules; then the modules of the current class.
  void Rebuild();
  const std::vector<int32_t>& Classes() const { return classes_; }
  // -1 when no class is listed.
  int32_t CurrentClassRow() const { return classRow_; }
  void SelectClass(int32_t row);
  int32_t ShownCount() const { return shown_->GetCount(); }
  TWModDescript* Shown(int32_t row) const { return shown_->Descript(row); }
  // -1 when no module row is current.
  int32_t CurrentModuleRow() const { return moduleRow_; }
  void SelectModule(int32_t row);
  bool CanCopy() const { return moduleRow_ >= 0 && moduleRow_ < ShownCount(); }
  // The current module to the module clipboard.
  void Copy();
  // A drag of a module row begins and ends.
  void StartDrag(int32_t row);
  void EndDrag();

 private:
  void ShowModules();

  std::unique_ptr<TWModDescList> modules_;
  std::unique_ptr<TWModDescCloneList> shown_;
  std::vector<int32_t> classes_;
  TWModFilter filter_;
  const void* filterOwner_ = nullptr;
  int32_t classRow_ = -1;
  int32_t moduleRow_ = -1;
};

}  // namespace vq
