// A fixture for check tests that read reference collections: task 0 with a
// started reference manager, and loaded collections of named items made on
// demand under their fixed numbers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "domain/model/namedclassifier.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq::test {

// A minute as a fraction of a day, the unit of TDateTime.
inline constexpr double kMinute = 1.0 / 1440;

class CheckRefsFixture : public KernelFixture {
 protected:
  CheckRefsFixture() { StartBaseReferenceManager(false, "STATION1"); }
  ~CheckRefsFixture() override { StopBaseReferenceManager(); }

  // A registered, loaded collection of items of itemClass (the registry owns it).
  TReferentCollection* NewCollection(int32_t refNo, const std::string& name, TClass itemClass) {
    RefCollectionNames()[std::size_t(refNo)] = name;
    auto* coll = new TReferentCollection(itemClass, 16, 16);
    coll->SetName(name);
    coll->MarkLoaded();
    return coll;
  }

  // A named item added as a reader adds it.
  template <class T = TNamedClassifierItem>
  T* AddNamed(TReferentCollection* coll, int32_t ident, const std::string& name, int32_t code = 0) {
    auto* item = static_cast<T*>(coll->CreateItem(ident));
    item->SetFlag(TReferentItem::rfLoading, true);
    item->SetName(dynstr040(name));
    if (code != 0) item->SetCode(code);
    item->SetFlag(TReferentItem::rfLoading, false);
    return item;
  }
};

}  // namespace vq::test
