// A domain fixture that registers real domain collections under their fixed
// numbers and builds loaded items in them.
#pragma once

#include <string>
#include <utility>

#include "domain/staff/manuser.h"
#include "domain_fixture.h"
#include "support/loadeditems.h"

namespace vq::test {

class FoundFixture : public DomainFixture {
 protected:
  template <class C>
  C* Register(C* collection, int32_t refNo, const std::string& name) {
    return RegisterLoaded(collection, refNo, name);
  }
  template <class T, class F>
  T* Item(TReferentCollection* c, int32_t ident, F&& init) {
    return LoadedItem<T>(c, ident, std::forward<F>(init));
  }
  void Grant(std::initializer_list<int32_t> privileges) {
    for (int32_t p : privileges) CurrentManUser().GetPrivileges()->Include(p);
  }
};

}  // namespace vq::test
