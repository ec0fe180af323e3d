// The reference-based executor: builds its program from the scripts kept in
// the items of one reference collection, one entry procedure per item, and
// rebuilds it when the collection changes (notification or data version) or
// the target item changes. The base of every executor of a script kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/executor.h"

namespace vq {
class TReferentItem;
class TReferentCollection;
struct TNotifyArgs;
}  // namespace vq

namespace vq::script {

class TReferenceBasedScriptExecutor : public TCommonScriptExecutor {
 public:
  ~TReferenceBasedScriptExecutor() override;

  bool NeedsRebuild() override;
  void BuildScriptText(std::vector<std::string>& lines) override;
  // The base answer and at least one item in the program.
  bool CanRun() override;

  // The entry procedure's parameter list text; base: empty.
  virtual std::string GetEntryParams(TReferentItem* item);
  // The entry procedure's name; base: "Script%.d" with the item's ident.
  virtual std::string GetEntryName(TReferentItem* item);
  // The collection number of the script items; base: 0.
  virtual int32_t GetRefNo() { return 0; }
  // With a target item only that item; otherwise every usable item.
  virtual bool AcceptItem(TReferentItem* item);
  // Appends the body of the item's entry procedure; the base refuses.
  virtual void AppendItemScript(TReferentItem* item, std::vector<std::string>& lines);

  // Compiles all accepted items; when that fails, logs 4133 and compiles the
  // item alone; raises "Can not compile script for item '%s': %d errors (%s)"
  // when even that fails. True with the critical section held (EndCall).
  bool CompileForItem(TReferentItem* item);
  void SetTargetItem(TReferentItem* item);
  // "procedure %s%s;" with the entry name and parameter list.
  std::string GetEntryHeader(TReferentItem* item);
  // Forces a rebuild at the next call (a replaced program text).
  void SetChanged() { changed_ = true; }
  const std::vector<TReferentItem*>& Items() const { return items_; }

 private:
  void PrepareCollection();
  void CollectionChanged(const TNotifyArgs& args);
  TReferentCollection* collection_ = nullptr;
  TReferentItem* target_ = nullptr;
  std::vector<TReferentItem*> items_;
  uint32_t version_ = 0;
  bool changed_ = false;
  bool targetChanged_ = false;
};

}  // namespace vq::script
