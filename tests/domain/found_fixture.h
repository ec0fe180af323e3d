// A domain fixture that registers real domain collections under their fixed
// numbers and builds loaded items in them.
#pragma once

#include <string>

#include "domain/manuser.h"
#include "domain_fixture.h"

namespace vq::test {

class FoundFixture : public DomainFixture {
 protected:
  // Registers collection under refNo with name and marks it loaded.
  template <class C>
  C* Register(C* collection, int32_t refNo, const std::string& name) {
    RefCollectionNames()[std::size_t(refNo)] = name;
    collection->SetName(name);
    collection->MarkLoaded();
    return collection;
  }
  // A stored item of collection, its values set as if loaded by init.
  template <class T, class F>
  T* Item(TReferentCollection* c, int32_t ident, F&& init) {
    auto* item = static_cast<T*>(c->CreateItem(ident));
    item->SetFlag(TReferentItem::rfLoading, true);
    init(item);
    item->SetFlag(TReferentItem::rfLoading, false);
    return item;
  }
  void Grant(std::initializer_list<int32_t> privileges) {
    for (int32_t p : privileges) CurrentManUser().GetPrivileges()->Include(p);
  }
};

}  // namespace vq::test
