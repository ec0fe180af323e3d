#include <string>
#include <vector>

#include "refs/items/custprops.h"
#include "refs/items/referent.h"
#include "refs_fixture.h"

namespace vq::test {
namespace {

int64_t ReadExtra(const TObject*, const TPropInfo* p) { return p->Index == kNoIndex ? 77 : p->Index * 10; }

// Two properties for every reference item.
class TItemExtras : public TCustPropEnumerator {
 public:
  void Enumerate(TClass, TObject*, TStrings*, TPropList& list) override {
    AddProp(list, TypeInfoOf<int32_t>(), nullptr, nullptr, reinterpret_cast<TPropThunk>(&ReadExtra), "Extra");
    AddIndexedProp(list, TypeInfoOf<int32_t>(), nullptr, nullptr, reinterpret_cast<TPropThunk>(&ReadExtra), 3, "Slot3");
  }
};

// One more for the child class only.
class TChildExtras : public TCustPropEnumerator {
 public:
  void Enumerate(TClass, TObject*, TStrings*, TPropList& list) override {
    AddProp(list, TypeInfoOf<int32_t>(), nullptr, nullptr, reinterpret_cast<TPropThunk>(&ReadExtra), "ChildOnly");
  }
};

class CustPropsTest : public RefsFixture {
 protected:
  static void SetUpTestSuite() {
    RegisterEnumerator<TItemExtras>(TReferentItem::StaticClass());
    RegisterEnumerator<TChildExtras>(TTestChildItem::StaticClass());
  }
  static void TearDownTestSuite() {
    UnregisterEnumerator<TItemExtras>(TReferentItem::StaticClass());
    UnregisterEnumerator<TChildExtras>(TTestChildItem::StaticClass());
  }
  ~CustPropsTest() override { SetCustPropsEnabled(true); }
};

TEST_F(CustPropsTest, EnumeratingTwiceGivesTheSameRecordsAncestorsFirst) {
  std::vector<const TPropInfo*> first, second;
  ASSERT_EQ(CustomPropsOfClass(TTestChildItem::StaticClass(), first, 0), 3);
  ASSERT_EQ(CustomPropsOfClass(TTestChildItem::StaticClass(), second, 0), 3);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first[0]->Name, "Extra");
  EXPECT_EQ(first[1]->Index, 3);
  EXPECT_EQ(first[2]->Name, "ChildOnly");
  EXPECT_EQ(first[0]->NameIndex, 0);

  std::vector<const TPropInfo*> parent{nullptr, nullptr};
  EXPECT_EQ(CustomPropsOfClass(TTestItem::StaticClass(), parent, 1), 2);
  ASSERT_EQ(parent.size(), 3u) << "appended from the start index";
  EXPECT_EQ(parent[1], first[0]);

  TCustPropInfo same;
  same.TypeInfo = TypeInfoOf<int32_t>();
  same.Name = "EXTRA";
  same.Getter = reinterpret_cast<TPropThunk>(&ReadExtra);
  EXPECT_EQ(InternCustProp(same), first[0]) << "equal descriptions, name without case";
  same.Index = 4;
  EXPECT_NE(InternCustProp(same), first[0]);
}

TEST_F(CustPropsTest, CustomPropertiesAreReadByNameBesidePublishedOnes) {
  TTestChildItem item;
  intptr_t value = 0;
  EXPECT_TRUE(item.iGetOrdProperty("slot3", value));
  EXPECT_EQ(value, 30);
  EXPECT_TRUE(item.iGetOrdProperty("ChildOnly", value));
  EXPECT_EQ(value, 77);
  EXPECT_EQ(GetDataTypeOf(&item), TTestChildItem::StaticClass());
}

TEST_F(CustPropsTest, NoCustPropSwitchGivesNone) {
  struct Case {
    std::vector<std::string> args;
    bool off;
  } cases[] = {{{"vq7man", "-noCustProp"}, true},
               {{"vq7man", "/NOCUSTPROP"}, true},
               {{"vq7man", "noCustProp"}, false},
               {{"-noCustProp"}, false},  // the program name is no switch
               {{"vq7man", "-noCustProps"}, false}};
  for (const Case& c : cases) EXPECT_EQ(HasNoCustPropSwitch(c.args), c.off) << c.args.back();

  SetCustPropsEnabled(false);
  std::vector<const TPropInfo*> props;
  EXPECT_EQ(CustomPropsOfClass(TTestChildItem::StaticClass(), props, 0), 0);
  EXPECT_TRUE(props.empty());
  TTestChildItem item;
  intptr_t value = 0;
  EXPECT_FALSE(item.iGetOrdProperty("Extra", value)) << "the name cache follows the switch";
  EXPECT_TRUE(item.iGetOrdProperty("Code", value));
}

TEST_F(CustPropsTest, NullArgumentsFailTheirAssertions) {
  std::vector<const TPropInfo*> props;
  EXPECT_THROW(enumClassTypeProps(nullptr, nullptr, nullptr, 0, props), EAssertionFailed);
  TCustPropInfo none;
  none.Name = "X";
  EXPECT_THROW(InternCustProp(none), EAssertionFailed);
}

}  // namespace
}  // namespace vq::test
