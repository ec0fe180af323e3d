// Item and collection classes of the loader tests, registered by name (the
// loader finds classes only through the class registry): a tree node, a
// leaf item that names its node, and a collection that counts its loads and
// can be told to fail or to skip the real load.
#pragma once

#include <string>

#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "rtl/sysutils.h"

namespace vq::test {

class TLoaderNode : public TClassifierItem {
  VQ_OBJECT(TLoaderNode, TClassifierItem)

 public:
  using TClassifierItem::TClassifierItem;
  int32_t FParent = 0;
};

class TLoaderLeaf : public TReferentItem {
  VQ_OBJECT(TLoaderLeaf, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  int32_t FNode = 0;
  std::string FSecret;
  bool IsProtected(std::string_view propName) override { return SameText(propName, "Secret"); }
};

class TLoaderCounting : public TReferentCollection {
  VQ_OBJECT(TLoaderCounting, TReferentCollection)

 public:
  void LoadFromServer(bool reloadAll, const std::string& reason) override {
    ++Loads;
    if (Fail) throw EConvertError("broken " + GetNameText());
    if (SkipRealLoad) {
      MarkLoaded();
      return;
    }
    TReferentCollection::LoadFromServer(reloadAll, reason);
  }
  void InternalLoadFromProvider(bool wasLoaded) override {
    if (FailProvider) throw EConvertError("no cache");
    TReferentCollection::InternalLoadFromProvider(wasLoaded);
  }
  int Loads = 0;
  bool Fail = false;
  bool FailProvider = false;
  // Shared by every instance: the test's server does not serve collections.
  static inline bool SkipRealLoad = false;
};

// Registers the three classes (idempotent).
void RegisterLoaderTestClasses();

}  // namespace vq::test
