// Shared pieces of the reference model tests: item classes with a property
// of every kind the typed reads serve, and a fixture that runs each test as
// task 0 on a manual clock with the reference manager started and the log
// captured.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/log_capture.h"
#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"
#include "support/errorcode.h"

namespace vq::test {

VQ_SHORTSTRING(TestString40, 40);

// A reference item with one property of each kind the typed reads serve.
class TTestItem : public TReferentItem {
  VQ_OBJECT(TTestItem, TReferentItem)

 public:
  TTestItem() = default;
  explicit TTestItem(int32_t ident) : TReferentItem(ident) {}

  int32_t Code = 0;
  std::string Title;
  int64_t Big = 0;
  double When = 0;  // TDateTime
  double Rate = 0;
  bool Active = false;
  std::string Children;  // non-empty: HasChilds names this collection

  std::string GetCaption(bool alternative) override { return alternative ? std::string() : Title; }
  bool HasChilds(std::string& collectionName) override {
    collectionName = Children;
    return !Children.empty();
  }
  // Marks an item as new, as the collection's creation of new items does.
  void MarkNew(bool on) { SetFlag(rfNew, on); }
};

// A descendant for class-walk tests.
class TTestChildItem : public TTestItem {
  VQ_OBJECT(TTestChildItem, TTestItem)
};

// A collection that counts its destructions into a shared journal.
class TTestCollection : public TReferentCollection {
  VQ_OBJECT(TTestCollection, TReferentCollection)

 public:
  TTestCollection() : TReferentCollection(TTestItem::StaticClass(), 16, 16) {}
  ~TTestCollection() override {
    if (Journal) Journal->push_back(Tag);
  }
  TTestItem* Add(int32_t ident, const std::string& title = {}) {
    auto* item = static_cast<TTestItem*>(CreateItem(ident));
    if (item) item->Title = title;
    return item;
  }
  // A bulk fill, as the object reader runs one.
  void SetUpdating(bool on) { Updating = on; }
  std::vector<std::string>* Journal = nullptr;
  std::string Tag;
};

class RefsFixture : public KernelFixture {
 protected:
  RefsFixture() : log_(std::make_shared<LogCapture>()) {
    ErrorKernel().SetLogFileInterface(0, log_);
    RefCollectionNames()[12] = "TAXES";
    RefCollectionNames()[63] = "EMPLOYEES";
    StartBaseReferenceManager(false, "STATION1");
  }
  ~RefsFixture() override { StopBaseReferenceManager(); }

  // A registered collection (the registry holds the only reference).
  TTestCollection* NewCollection(const std::string& name, bool loaded = true) {
    auto fresh = std::make_unique<TTestCollection>();
    fresh->SetName(name);  // a refused name leaves the collection to us
    TTestCollection* c = fresh.release();
    if (loaded) c->MarkLoaded();
    return c;
  }

  std::shared_ptr<LogCapture> log_;
};

}  // namespace vq::test
