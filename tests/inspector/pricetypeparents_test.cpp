// The parent price type's drop-down: a candidate is offered only when its
// chain of parents ends at a type without a parent, never through the
// inspected type, a remembered refused chain or more than 255 steps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/menu/prices.h"
#include "inspector/prices/pricetypeparents.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/linktypes.h"
#include "refs/items/refregistry.h"
#include "rtl/typinfo.h"

namespace vq::test {
namespace {

TEST(PriceParentChains, ChainsEndAtARootOrAreRefused) {
  // 2 -> 3 -> root; 4 -> 1 (inspected); 5 -> 4; 6 <-> 7 (a cycle); 8 -> 99 (missing).
  std::map<int32_t, int32_t> parents{{2, 3}, {4, 1}, {5, 4}, {6, 7}, {7, 6}};
  const auto parentOf = [&](int32_t ident) {
    auto found = parents.find(ident);
    return found != parents.end() ? found->second : 0;
  };
  struct Case {
    const char* what;
    int32_t candidate;
    bool admitted;
  } cases[] = {
      {"a root", 3, true},
      {"a chain ending at a root", 2, true},
      {"the inspected type itself", 1, false},
      {"a chain through the inspected type", 4, false},
      {"a longer chain through it", 5, false},
      {"a cycle beside the inspected type", 6, false},
      {"a parent that is missing ends the chain", 99, true},
  };
  TPriceParentChains chains({1}, parentOf);
  for (const Case& c : cases) EXPECT_EQ(chains.Admits(c.candidate), c.admitted) << c.what;
  EXPECT_TRUE(chains.Refused(5) && chains.Refused(4) && chains.Refused(6) && chains.Refused(7));
  EXPECT_FALSE(chains.Refused(2));
}

TEST(PriceParentChains, ARefusedChainIsRememberedSoLaterCandidatesStopAtIt) {
  // 10 -> 11 -> ... -> 60 -> 1 (inspected), and 100 -> 60.
  std::map<int32_t, int32_t> parents{{60, 1}, {100, 60}};
  for (int32_t i = 10; i < 60; ++i) parents[i] = i + 1;
  int lookups = 0;
  TPriceParentChains chains({1}, [&](int32_t ident) {
    ++lookups;
    auto found = parents.find(ident);
    return found != parents.end() ? found->second : 0;
  });
  EXPECT_FALSE(chains.Admits(10));
  EXPECT_EQ(lookups, 51);
  lookups = 0;
  for (int32_t i = 11; i <= 60; ++i) EXPECT_FALSE(chains.Admits(i));
  EXPECT_EQ(lookups, 0) << "each is known refused before its parent is read";
  EXPECT_FALSE(chains.Admits(100));
  EXPECT_EQ(lookups, 1);
}

TEST(PriceParentChains, AChainOfMoreThan255TypesIsRefused) {
  struct Case {
    int length;  // types on the chain, the candidate and the root included
    bool admitted;
  } cases[] = {{1, true}, {255, true}, {256, false}};
  for (const Case& c : cases) {
    // ident i has parent i + 1; ident length is the root.
    TPriceParentChains chains({0}, [&](int32_t ident) { return ident < c.length ? ident + 1 : 0; });
    EXPECT_EQ(chains.Admits(1), c.admitted) << c.length;
  }
}

class PriceTypeParentEditor : public KernelFixture {
 protected:
  PriceTypeParentEditor() {
    StartBaseReferenceManager(false, "STATION1");
    types_ = RegisterLoaded<TPriceTypes>(kPriceTypesRefNo, "PRICETYPES");
    RegisterRefPropertyType(TypeInfoOf<TLinkToPriceTypeUsual>(), TPriceType::StaticClass(), 0);
  }
  ~PriceTypeParentEditor() override { StopBaseReferenceManager(); }
  TPriceType* Type(int32_t ident, int32_t parent) {
    auto* t = static_cast<TPriceType*>(types_->CreateItem(ident));
    t->FName = dynstr040("T" + std::to_string(ident));
    t->FStatus = rsActive;
    t->FParentPriceType = TLinkToPriceTypeUsual(parent);
    return t;
  }
  // The idents the drop-down offers for inspected's parent, in list order.
  std::vector<int32_t> Offered(TPriceType* inspected) {
    TPriceTypeParentProperty editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, inspected, inspected->ClassType()->FindProperty("ParentPriceType"));
    std::vector<int32_t> idents;
    editor.GetValues([&](const std::string&, TObject* object) {
      if (auto* item = ObjectAs<TReferentItem>(object)) idents.push_back(item->GetIdent());
    });
    return idents;
  }
  TPriceTypes* types_ = nullptr;
};

TEST_F(PriceTypeParentEditor, TheListOffersNoTypeWhoseChainReturnsToTheInspectedOne) {
  // 1 root; 2 -> 1; 3 -> 2; 4 root; 5 -> 4.
  TPriceType* root = Type(1, 0);
  TPriceType* middle = Type(2, 1);
  TPriceType* leaf = Type(3, 2);
  Type(4, 0);
  Type(5, 4);
  struct Case {
    const char* what;
    TPriceType* inspected;
    std::vector<int32_t> offered;
  } cases[] = {
      {"the root: everything below it leads back", root, {4, 5}},
      {"the middle: its child leads back", middle, {1, 4, 5}},
      {"a leaf: all but itself", leaf, {1, 2, 4, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(Offered(c.inspected), c.offered) << c.what;
}

}  // namespace
}  // namespace vq::test
