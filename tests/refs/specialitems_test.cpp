// Item lists and their filters, placeholder and restricted items, item
// filters and load conditions.
#include "refs/items/specialitems.h"
#include "refs/items/referentitemslist.h"
#include "refs_fixture.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

using ItemsListTest = RefsFixture;

class TRightsItem : public TRestrictedReferentItem {
  VQ_OBJECT(TRightsItem, TRestrictedReferentItem)
};

VQ_BEGIN_CLASS(TRightsItem)
VQ_PROP(EditRight, &TRightsItem::EditRight, &TRightsItem::EditRight);
VQ_END_CLASS

// An item with one reference property per tax (collection 12) whose values
// the employees collection (63) holds.
class TTaxedItem : public TReferentItem {
  VQ_OBJECT(TTaxedItem, TReferentItem)

 public:
  static int64_t Get(const TObject*, const TPropInfo*) { return 0; }
  static void Set(TObject*, const TPropInfo*, int64_t) {}
  int GetRefPropTypes(TRefPropTypes& types) const override {
    TRefPropType type;
    type.RefNo = 12;
    type.ValuesRefNo = 63;
    type.TypeInfo = TypeInfoOf<int32_t>();
    type.Getter = reinterpret_cast<TPropThunk>(&Get);
    type.Setter = reinterpret_cast<TPropThunk>(&Set);
    types.push_back(type);
    return static_cast<int>(types.size());
  }
};

VQ_BEGIN_CLASS(TTaxedItem)
VQ_END_CLASS

// A collection whose items have generated properties hears of the changes
// of the collections those properties come from.
TEST_F(ItemsListTest, GeneratedPropertiesFollowTheirSourceCollections) {
  RefCollectionNames()[14] = "TAXED";
  ScopeExit forget([] {
    RefCollectionNames()[14].clear();
    RefCollectionTable()[14] = nullptr;
  });
  TTestCollection* taxes = NewCollection("TAXES");
  TTestCollection* values = NewCollection("EMPLOYEES");
  auto made = std::make_unique<TReferentCollection>(TTaxedItem::StaticClass(), 16, 16);
  made->SetName("TAXED");
  TReferentCollection* taxed = made.release();
  taxed->MarkLoaded();
  std::vector<std::string> heard;
  TRefNotifyProc proc;
  proc.Code = [](void* journal, const TNotifyArgs& a) {
    if (a.ChangeType == nRefPropsChanged || a.ChangeType == nRefPropsValuesChanged)
      static_cast<std::vector<std::string>*>(journal)->push_back(std::to_string(a.ChangeType) + "/" +
                                                                 std::to_string(a.Origin));
  };
  proc.Object = &heard;
  taxed->Notifications().Add(false, proc);
  const std::string props = std::to_string(nRefPropsChanged), propValues = std::to_string(nRefPropsValuesChanged);

  TTestItem* vat = taxes->Add(1, "VAT");
  TTestItem* value = values->Add(1, "Value");
  taxes->NotifyAfter(1, vat, 0, nullptr, 0, nUpdated);
  EXPECT_TRUE(heard.empty()) << "not registered";

  taxed->SetGeneratedProps(true);
  struct Case {
    TReferentCollection* collection;
    TReferentItem* item;
    uint8_t origin;
    TNotifyChangeType change;
    std::vector<std::string> expected;
  } cases[] = {
      {taxes, vat, 0, nUpdated, {props + "/0"}},
      {taxes, vat, 1, nInserted, {props + "/1"}},
      {taxes, nullptr, 0, nCollectionLoaded, {props + "/0"}},
      {values, value, 1, nDeleted, {propValues + "/1"}},
      {taxes, vat, 0, nBlobChanged, {}},
      {taxes, vat, 2, nUpdated, {}},
  };
  for (const Case& c : cases) {
    heard.clear();
    c.collection->NotifyAfter(c.item ? c.item->GetIdent() : IllegalIdent, c.item, 0, nullptr, c.origin, c.change);
    EXPECT_EQ(heard, c.expected) << c.collection->GetNameText() << " " << int(c.change) << "/" << int(c.origin);
  }

  heard.clear();
  taxed->SetGeneratedProps(false);
  taxes->NotifyAfter(1, vat, 0, nullptr, 0, nUpdated);
  EXPECT_TRUE(heard.empty()) << "unregistered";
}

TEST_F(ItemsListTest, FiltersKeepNilEntriesAndTheOrderOfSurvivors) {
  TTestCollection* c = NewCollection("TAXES");
  TTestItem* a = c->Add(1, "a");
  auto* b = new TTestChildItem();
  b->Create(2);
  ASSERT_TRUE(c->Insert(b));
  TTestItem* d = c->Add(3, "d");
  a->Code = 7;
  d->Code = 7;

  TReferentItemsListPtr list = TRefsItemsListTool::CollectionItems(12);
  ASSERT_EQ(list->GetCount(), 3);
  list->Add(nullptr);
  TReferentItemsListPtr copy = TRefsItemsListTool::CopyList(list.Get());
  copy->Delete(0);
  EXPECT_EQ(list->GetCount(), 4) << "the source is untouched";

  TRefsItemsListTool::FilterByClass(copy.Get(), TTestChildItem::StaticClass());
  ASSERT_EQ(copy->GetCount(), 2);
  EXPECT_EQ(copy->GetItem(0), b);
  EXPECT_EQ(copy->GetItem(1), nullptr) << "nil entries stay";

  TRefsItemsListTool::FilterByOrdinalProperty(list.Get(), "Code", 7);
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetItem(0), a);
  EXPECT_EQ(list->GetItem(1), d);
  try {
    TRefsItemsListTool::FilterByOrdinalProperty(list.Get(), "Title", 0);
    FAIL() << "a string property is not ordinal";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to find property 'Title' (classname: TTestItem)");
  }
  TRefsItemsListTool::FilterByFunction(
      list.Get(), [](void*, TReferentItem*) { return false; }, nullptr);
  EXPECT_EQ(list->GetCount(), 0);
  TRefsItemsListTool::FilterByFunction(
      list.Get(), [](void*, TReferentItem*) { return false; }, nullptr);
  EXPECT_THROW(list->GetItem(0), EListError);

  TReferentItemsListPtr names = TRefsItemsListTool::CollectionItems(12);
  TStringList text;
  ItemsListToNames(names.Get(), text);
  EXPECT_EQ(text.Count(), 3);
  EXPECT_EQ(text.Get(0), "a");
  EXPECT_EQ(ClassListAt(names.Get(), 1), TTestChildItem::StaticClass());
}

TEST_F(ItemsListTest, FindByGUIDMatchesWithoutCaseAndActiveOnlyDropsUnusableItems) {
  struct TUsable : TTestItem {
    bool Usable = true;
    bool IsUsable() override { return Usable; }
    void SetGUID(const std::string& text) {
      SetFlag(rfLoading, true);
      SetGUIDString(text);
      SetFlag(rfLoading, false);
    }
  };
  TTestCollection* c = NewCollection("TAXES");
  auto* item = new TUsable();
  item->Create(4);
  ASSERT_TRUE(c->Insert(item));
  item->SetGUID("{0F62775A-7F20-49F5-B368-8C2406955210}");
  IPtr<IItemFilter> filter =
      MakeItemFilter<TFindByGUID>(false, {std::string("{0f62775a-7f20-49f5-b368-8c2406955210}")});
  EXPECT_TRUE(filter->Accepts(item));
  EXPECT_FALSE(filter->Accepts(nullptr));
  EXPECT_EQ(FindItemWithFilterByRefNo(12, filter.Get()), item);
  IPtr<IItemFilter> active = MakeItemFilter<TFindByGUID>(true, {std::string("{0F62775A-7F20-49F5-B368-8C2406955210}")});
  item->Usable = false;
  EXPECT_FALSE(active->Accepts(item)) << "Matches alone would say yes";
  EXPECT_EQ(findItemWithFilter(c, active.Get()), nullptr);
  EXPECT_THROW(findItemWithFilter(c, nullptr), EAssertionFailed) << "a search needs its filter";
  EXPECT_EQ(CodeOf([&] { FindItemWithFilterByRefNo(63, filter.Get()); }), 405) << "no collection of that number";
}

TEST_F(ItemsListTest, LoadConditionsTakeStringsAndIntegersOnly) {
  const std::string names[] = {"CODE", "NAME", "BIG"};
  const TVarRec values[] = {TVarRec(5), TVarRec(std::string("Soup")), TVarRec(int64_t{1} << 40)};
  IPtr<ILoadIf> load(new TLoadIf(names, values));
  struct Loader : ILoadIfLoader {
    std::vector<std::string> got;
    void SetConditions(const TStrings& c) override {
      for (int i = 0; i < c.Count(); ++i) got.push_back(c.Get(i));
    }
    void AddCondition(const std::string& text) override { got.push_back("+" + text); }
    bool Execute() override { return true; }
  } loader;
  struct Translator : TInterfacedObject, ILoadIfTranslator {
    std::string GetConditionText(const std::string& name) override { return "cond of " + name; }
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
      return TInterfacedObject::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
    int32_t _Release() override { return TInterfacedObject::_Release(); }
  };
  load->SetTranslator("TAXES", IPtr<ILoadIfTranslator>(new Translator()));
  EXPECT_TRUE(load->Apply(loader));
  EXPECT_EQ(loader.got, (std::vector<std::string>{"CODE=5", "NAME=Soup", "BIG=1099511627776", "+cond of TAXES"}));

  const TVarRec real[] = {TVarRec(1.5)};
  try {
    TLoadIf bad(std::span<const std::string>(names, 1), real);
    FAIL() << "a float value was taken";
  } catch (const EReferentError& e) {
    EXPECT_EQ(std::string(e.what()), "TLoadIf.Create: unable to read data (data type: 3)");
  }
  EXPECT_THROW(TLoadIf(std::span<const std::string>(names, 2), std::span<const TVarRec>(values, 1)), EAssertionFailed);
}

TEST_F(ItemsListTest, PlaceholdersNameTheirCollectionAndClass) {
  TTestCollection* c = NewCollection("TAXES");
  TCreatingReferentItem placeholder(c, TTestChildItem::StaticClass());
  EXPECT_EQ(placeholder.GetOwnerCollection(), c);
  EXPECT_EQ(placeholder.GetRealClass(), TTestChildItem::StaticClass());
  EXPECT_EQ(c->GetCount(), 0);

  int32_t seen = -1;
  RestrictionHook.Set([&](TReferentItem*, int32_t right) { seen = right; });
  TRestrictedReferentItem plain;
  plain.EditRight = 9;
  plain.AfterLoad();
  EXPECT_EQ(seen, -1) << "the class does not publish EditRight";
  TRightsItem guarded;
  guarded.EditRight = 9;
  guarded.AfterLoad();
  EXPECT_EQ(seen, 9);
}

}  // namespace
}  // namespace vq::test
