// Property lists of reference classes: synthetic reference properties over a
// linked collection, reused by address and rebuilt when the collection changes.
#include <map>

#include "refs/items/classprops.h"
#include "refs/items/custprops.h"
#include "refs_fixture.h"

namespace vq::test {
namespace {

// An item with one value per tax (collection number 12); taxes with an
// even ident are filtered out. No custom properties are registered for it.
class TRatedItem : public TReferentItem {
  VQ_OBJECT(TRatedItem, TReferentItem)

 public:
  int32_t Code = 0;
  std::map<int32_t, int64_t> Values;
  static int64_t GetValue(const TObject* o, const TPropInfo* p) {
    const auto& values = static_cast<const TRatedItem*>(o)->Values;
    auto it = values.find(p->Index);
    return it == values.end() ? 0 : it->second;
  }
  static void SetValue(TObject* o, const TPropInfo* p, int64_t v) {
    if (v < 0) throw EBaseReferentException("negative rate");
    static_cast<TRatedItem*>(o)->Values[p->Index] = v;
  }
  static bool OddOnly(TClass, TReferentItem* candidate) { return candidate->GetIdent() % 2 != 0; }
  int GetRefPropTypes(TRefPropTypes& types) const override {
    TRefPropType type;
    type.RefNo = 12;
    type.TypeInfo = TypeInfoOf<int32_t>();
    type.Getter = reinterpret_cast<TPropThunk>(&GetValue);
    type.Setter = reinterpret_cast<TPropThunk>(&SetValue);
    type.ItemFilter = &OddOnly;
    type.NameSuffix = ".v";
    types.push_back(type);
    return static_cast<int>(types.size());
  }
};

VQ_BEGIN_CLASS(TRatedItem)
VQ_PROP(Code, &TRatedItem::Code, &TRatedItem::Code);
VQ_END_CLASS

using ClassPropsTest = RefsFixture;

// The names of the reference properties within a class list: after the
// published ones, before the custom ones (which other suites may register).
std::vector<std::string> Names(const TPropInfoList& list, size_t from) {
  TPropInfoList custom;
  const size_t customCount = size_t(CustomPropsOfClass(TRatedItem::StaticClass(), custom, 0));
  std::vector<std::string> out;
  for (size_t i = from; i + customCount < list.size(); ++i) out.push_back(list[i]->Name);
  for (size_t i = 0; i < customCount; ++i) EXPECT_EQ(list[list.size() - customCount + i], custom[i]);
  return out;
}

TEST_F(ClassPropsTest, ReferencePropertiesFollowThePublishedOnesInNameOrder) {
  TTestCollection* taxes = NewCollection("TAXES");
  taxes->Add(3, "Alpha");
  taxes->Add(1, "Gamma");
  taxes->Add(2, "Beta");
  TClass cls = TRatedItem::StaticClass();
  const size_t published = cls->Properties().size();

  TPropInfoList all, filtered, again;
  GetClassPropList(cls, all, false);
  TPropInfoList refs;
  EXPECT_EQ(GetRefPropsPropInfos(cls, refs, 0, false), 4);
  EXPECT_EQ(Names(all, published), (std::vector<std::string>{"TAXES^0.v", "TAXES^3.v", "TAXES^2.v", "TAXES^1.v"}));
  GetClassPropListFiltered(cls, filtered);
  EXPECT_EQ(Names(filtered, published), (std::vector<std::string>{"TAXES^0.v", "TAXES^3.v", "TAXES^1.v"}));
  GetClassPropList(cls, again, false);
  EXPECT_EQ(again, all) << "the same records, by address";

  const TPropInfo* rate = GetClassPropInfo(cls, "taxes^3.V", {}, false);
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate, all[published + 1]);
  EXPECT_EQ(rate->Index, 3);
  EXPECT_EQ(rate->NameIndex, 12);
  EXPECT_EQ(GetClassPropInfo(cls, "TAXES^3.v", TTypeKinds{tkString}, false), nullptr);
  EXPECT_EQ(GetClassPropInfo(cls, "TAXES^2.v", {}, true), nullptr) << "filtered out";
  EXPECT_EQ(GetClassPropInfo(cls, "Code", {}, false), cls->FindProperty("Code"));

  TRatedItem item;
  SetOrdProp(&item, rate, 17);
  EXPECT_EQ(item.Values[3], 17);
  EXPECT_EQ(GetOrdProp(&item, rate), 17);
  EXPECT_FALSE(IsStoredProp(&item, rate)) << "stored only inside a collection";

  // A change of the linked collection rebuilds the list; known records keep their addresses.
  taxes->Add(5, "Delta");
  const TPropInfo* fresh = GetClassPropInfo(cls, "TAXES^5.v", {}, false);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GetClassPropInfo(cls, "TAXES^3.v", {}, false), rate);
  GetClassPropList(cls, again, false);
  EXPECT_EQ(Names(again, published),
            (std::vector<std::string>{"TAXES^0.v", "TAXES^3.v", "TAXES^2.v", "TAXES^5.v", "TAXES^1.v"}));
  taxes->DeleteAndFree(taxes->FindItem(2));
  EXPECT_EQ(GetClassPropInfo(cls, "TAXES^2.v", {}, false), nullptr);
}

TEST_F(ClassPropsTest, AnEmptyLinkedCollectionGivesOnlyTheGroupEntry) {
  NewCollection("TAXES");
  TPropInfoList list;
  const size_t published = TRatedItem::StaticClass()->Properties().size();
  GetClassPropList(TRatedItem::StaticClass(), list, false);
  EXPECT_EQ(Names(list, published), (std::vector<std::string>{"TAXES^0.v"}));
  EXPECT_EQ(GetObjectPropList(nullptr, list, false), 0);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(GetItemPropsClass(nullptr), nullptr);
  EXPECT_EQ(GetObjectPropInfo(nullptr, "Code", {}, false), nullptr);
}

TEST_F(ClassPropsTest, WithoutTheLinkedCollectionThereAreNoReferenceProperties) {
  TPropInfoList list;
  GetClassPropList(TRatedItem::StaticClass(), list, false);
  EXPECT_TRUE(Names(list, TRatedItem::StaticClass()->Properties().size()).empty());
  NewCollection("TAXES")->Add(7, "Seven");
  EXPECT_NE(GetClassPropInfo(TRatedItem::StaticClass(), "TAXES^7.v", {}, false), nullptr)
      << "a collection that appears later is picked up";
}

// A copy filled from its source takes the source's reference properties as
// they pass the filters; one whose setter refuses is logged and the others
// follow.
TEST_F(ClassPropsTest, AFilledCopyTakesTheReferencePropertiesOfItsSource) {
  TTestCollection* taxes = NewCollection("TAXES");
  for (int32_t ident : {1, 2, 3, 5}) taxes->Add(ident, "Tax " + std::to_string(ident));
  auto rated = std::make_unique<TReferentCollection>(TRatedItem::StaticClass(), 16, 16);
  rated->SetName("RATED");
  TReferentCollection* c = rated.release();
  c->MarkLoaded();
  auto* source = static_cast<TRatedItem*>(c->CreateItem(1));
  source->Code = 4;
  source->Values = {{1, 10}, {2, 20}, {3, 30}, {5, -1}};
  auto* copy = static_cast<TRatedItem*>(c->CreateItem(2));
  copy->Assign(source);
  EXPECT_TRUE(copy->Values.empty()) << "a plain property copy leaves them";
  copy->AssignValues(source);
  EXPECT_EQ(copy->Code, 4);
  EXPECT_EQ(copy->GetSourceIdent(), 0) << "the base keeps no source ident";
  EXPECT_EQ(copy->Values[1], 10);
  EXPECT_EQ(copy->Values[3], 30);
  EXPECT_EQ(copy->Values.count(2), 0u) << "a value the filter leaves out is not copied";
  EXPECT_EQ(copy->Values.count(5), 0u);
  EXPECT_EQ(log_->Count("360: Server AssignRefProps daemon raised error EBaseReferentException(negative rate)"), 1);

  // A source outside a collection stores no reference properties: nothing to copy.
  TRatedItem loose;
  loose.Values = {{1, 11}};
  copy->AssignRefProps(&loose);
  EXPECT_EQ(copy->Values[1], 10);
}

}  // namespace
}  // namespace vq::test
