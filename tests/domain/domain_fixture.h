// Shared pieces of the domain tests: an item class with codes, a status and a
// link, its collection, and a fixture that runs each test as task 0 with the
// reference manager started and the code universes emptied.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/system/errors.h"
#include "domain/model/codes.h"
#include "domain/model/namedclassifier.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"
#include "support/errorcode.h"

namespace vq::test {

class TTestNamed : public TNamedClassifierItem {
  VQ_OBJECT(TTestNamed, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  int32_t LinkId = 0;  // the ident of an item of another collection
};

class TTestNamedCollection : public TReferentCollection {
  VQ_OBJECT(TTestNamedCollection, TReferentCollection)

 public:
  TTestNamedCollection() : TReferentCollection(TTestNamed::StaticClass(), 16, 16) {}
  // A stored item; new marks it not yet stored and in edit state.
  TTestNamed* Add(int32_t ident, const std::string& name, int32_t code, TRecordStatus status, bool isNew = false);
};

class DomainFixture : public KernelFixture {
 protected:
  DomainFixture();
  ~DomainFixture() override;
  // A registered, loaded collection of that fixed number.
  TTestNamedCollection* NewCollection(int32_t refNo, const std::string& name);
  // A loaded link table (collection 1) whose one link says that LinkId of
  // collection 30 points into collection 31.
  void AddLinkOfThingsToTargets();
};

}  // namespace vq::test
