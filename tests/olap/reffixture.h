// Reference collections for the report filter tests: the test thread as
// task 0 with the reference manager started, registered and loaded
// collections, and the logged-in user put back afterwards.
#pragma once

#include <string>

#include "domain/staff/manuser.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"
#include "support/loadeditems.h"

namespace vq::test {

class RefFixture : public KernelFixture {
 protected:
  RefFixture() { StartBaseReferenceManager(false, "STATION1"); }
  ~RefFixture() override {
    StopBaseReferenceManager();
    CurrentManUser().FIdent = 0;
    CurrentManUser().FRole = 0;
  }
  template <class C>
  C* Register(C* collection, int32_t refNo, const std::string& name) {
    return RegisterLoaded(collection, refNo, name);
  }
  template <class T, class F>
  T* Item(TReferentCollection* c, int32_t ident, F&& init) {
    return LoadedItem<T>(c, ident, std::forward<F>(init));
  }
};

}  // namespace vq::test
