// The source structure of the cube fields editor: which component a link
// resolves to, the links that lead on (item link sets included), the field
// lists of check tables and collections, date variants and standard mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "core/system/tasks.h"
#include "domain/meta/reftables.h"
#include "domain/olap/olapitems.h"
#include "olap/editors/reportfields.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"

namespace vq::test {

class TCompTestCategory : public TReferentItem {
  VQ_OBJECT(TCompTestCategory, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  std::string GetCaption(bool) override { return FName; }
  std::string FName;
};

// Waiters link to categories through the property Category and, per
// category, through generated properties; category 2 is never offered.
class TCompTestWaiter : public TReferentItem {
  VQ_OBJECT(TCompTestWaiter, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  static int64_t GetNothing(const TObject*, const TPropInfo*) { return 0; }
  static void SetNothing(TObject*, const TPropInfo*, int64_t) {}
  static bool NotTwo(TClass, TReferentItem* candidate) { return candidate->GetIdent() != 2; }
  int GetRefPropTypes(TRefPropTypes& types) const override {
    TRefPropType type;
    type.RefNo = 11;
    type.TypeInfo = TypeInfoOf<int32_t>();
    type.Getter = reinterpret_cast<TPropThunk>(&GetNothing);
    type.Setter = reinterpret_cast<TPropThunk>(&SetNothing);
    type.ItemFilter = &NotTwo;
    types.push_back(type);
    return static_cast<int>(types.size());
  }
  std::string FName;
  std::string FAltName;
  TDateTime FHired{};
  TMoney FSalary;
  int32_t FCount = 0;
  TFieldFilterMode FKind = ffmNone;
  int32_t FCategory = 0;
};

VQ_BEGIN_CLASS(TCompTestCategory)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_END_CLASS
VQ_BEGIN_CLASS(TCompTestWaiter)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(AltName, &Self::FAltName, &Self::FAltName);
VQ_PROP(Hired, &Self::FHired, &Self::FHired);
VQ_PROP(Salary, &Self::FSalary, &Self::FSalary);
VQ_PROP(Count, &Self::FCount, &Self::FCount);
VQ_PROP(Kind, &Self::FKind, &Self::FKind);
VQ_PROP(Category, &Self::FCategory, &Self::FCategory);
VQ_END_CLASS

namespace {

constexpr int32_t kWaiters = 10, kCategories = 11, kSales = 40, kPays = 210, kScheme = 3;

// Check table 40 (the root) links to waiters (link 1) and to check table
// 210 (link 2); waiters link to categories through Category.
class CompRecTest : public ::testing::Test {
 protected:
  CompRecTest() : task0_(std::make_unique<TTask0Scope>()) {
    StartBaseReferenceManager(false, "STATION1");
    links_ = Register<TRefLinks>(kRefLinksRefNo, "REFLINKS");
    Register<TReferentCollection>(kWaiters, "WAITERS")->SetItemClass(TCompTestWaiter::StaticClass());
    auto* categories = Register<TReferentCollection>(kCategories, "CATEGORIES");
    categories->SetItemClass(TCompTestCategory::StaticClass());
    for (int32_t ident : {1, 2, 3})
      static_cast<TCompTestCategory*>(categories->CreateItem(ident))->FName = "Cat" + std::to_string(ident);
    // A collection numbered like a check table must not be taken for one.
    Register<TReferentCollection>(kPays, "PAYLIKE")->SetItemClass(TCompTestCategory::StaticClass());
    AddLink(kSales, 1, "WAITER", kWaiters);
    AddLink(kSales, 2, "PAY", kPays);
    AddLink(kWaiters, 1, "CATEGORY", kCategories);
    auto* tables = Register<TCheckTables>(kCheckTablesRefNo, "CHECKTABLES");
    sales_ = static_cast<TCheckTable*>(tables->CreateItem(kSales));
    sales_->FName = "Sales";
    sales_->FTableName = String32("SALES");
    AddColumn(1, "SUMMA", sftMoney, daFact, "Sum");
    AddColumn(2, "WAITER", sftInteger, daVertDim, "");
    AddColumn(3, "SECRET", sftString, daNone, "");
    AddColumn(4, "OPENED", sftDateTime, daOutDim, "Opened");
    auto* pays = static_cast<TCheckTable*>(tables->CreateItem(kPays));
    pays->FName = "Payments";
    pays->FTableName = String32("PAYS");
    extended_ = Register<TRefExtendedFields>(kRefExtendedFieldsRefNo, "EXTFIELDS");
  }
  ~CompRecTest() override {
    SetStandardMode(true);
    StopBaseReferenceManager();
    task0_.reset();
  }
  template <class C>
  C* Register(int32_t refNo, const char* name) {
    RefCollectionNames()[std::size_t(refNo)] = name;
    auto* c = new C;
    c->SetName(name);
    c->MarkLoaded();
    return c;
  }
  TRefLink* AddLink(int32_t table, int32_t number, const std::string& names, int32_t linkTable) {
    auto* link = static_cast<TRefLink*>(links_->CreateItem(MakeRefLinkIdent(table, number)));
    link->FTableNames = names;
    link->FLinkTable = int16_t(linkTable);
    return link;
  }
  void AddColumn(int32_t number, const char* name, TFieldSubType subType, tdDimAxis axis, const char* caption) {
    auto* column = static_cast<TCheckTableField*>(sales_->GetFields()->CreateItem(number));
    column->FFieldName = String32(name);
    column->FSubType = subType;
    column->FAxis = axis;
    column->FName = dynstr040(caption);
  }
  static std::vector<std::string> Names(const TFieldRec::TList& fields) {
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f->Name);
    return names;
  }
  static TFieldRec* Named(const TFieldRec::TList& fields, const std::string& name) {
    auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f->Name == name; });
    return it == fields.end() ? nullptr : it->get();
  }

  std::unique_ptr<TTask0Scope> task0_;
  TRefLinks* links_ = nullptr;
  TCheckTable* sales_ = nullptr;
  TRefExtendedFields* extended_ = nullptr;
};

TEST_F(CompRecTest, LinksResolveToTheirKinds) {
  struct Case {
    const char* names;
    int32_t linkTable;
    uint8_t kind;
    bool keepsLink;
    const char* systemName;
  } cases[] = {
      {"CATEGORIES^", 0, ckItemLinks, true, "CATEGORIES"}, {"CATEGORIES^3", 0, ckCollection, true, "CATEGORIES"},
      {"NOSUCH^", 0, ckUnknown, false, "<Unknown>"},       {"CATEGORY", kCategories, ckCollection, true, "CATEGORIES"},
      {"PAY", kPays, ckCheckTable, true, "PAYS"},          {"LOST", 204, ckUnknown, true, "<Unknown>"},
  };
  for (const Case& c : cases) {
    TRefLink link(MakeRefLinkIdent(kWaiters, 9));
    link.FTableNames = c.names;
    link.FLinkTable = int16_t(c.linkTable);
    TCompRec rec(&link, "", kScheme);
    EXPECT_EQ(rec.Kind, c.kind) << c.names;
    EXPECT_EQ(rec.Link != nullptr, c.keepsLink) << c.names;
    EXPECT_EQ(rec.GetSystemName(), c.systemName) << c.names;
    if (c.kind == ckUnknown) {
      EXPECT_EQ(rec.GetCaption(), "<Unknown>");
      EXPECT_TRUE(rec.GetFields(true).empty());
    }
  }
  TCompRec root(sales_, "", kScheme);
  EXPECT_EQ(root.Kind, ckRootTable);
  EXPECT_EQ(root.GetCaption(), "Sales");
  EXPECT_EQ(root.GetLinkKey(), (std::pair<int16_t, uint8_t>{kSales, 255}));
}

TEST_F(CompRecTest, LinksLeadOnInKeyOrderOfTheirTable) {
  TCompRec root(sales_, "", kScheme);
  std::vector<TRefLink*> found{nullptr};
  root.GetLinks(found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->FTableNames, "WAITER");
  EXPECT_EQ(found[1]->FTableNames, "PAY");
  EXPECT_TRUE(root.HasLinks());

  TCompRec waiters(found[0], "", kScheme);
  EXPECT_EQ(waiters.Kind, ckCollection);
  EXPECT_EQ(waiters.GetTableNumber(), kWaiters);
  EXPECT_EQ(waiters.GetLinkKey(), (std::pair<int16_t, uint8_t>{kSales, 1}));
  EXPECT_TRUE(waiters.HasLinks());
  TCompRec pays(found[1], "", kScheme);
  EXPECT_FALSE(pays.HasLinks()) << "nothing links on from table 210";
}

TEST_F(CompRecTest, APoolHandsFreedComponentsOutAgain) {
  TRefLink* waiter = links_->FindLink(kSales, "WAITER");
  TRefLink* pay = links_->FindLink(kSales, "PAY");
  TCompRecPool pool;
  // Across the first blocks (16, then 32 components).
  std::vector<TCompRec*> made;
  for (int i = 0; i < 40; ++i) made.push_back(pool.Make(i % 2 ? pay : waiter, "", kScheme));
  EXPECT_EQ(std::set<TCompRec*>(made.begin(), made.end()).size(), made.size());
  for (int i = 0; i < 40; ++i) EXPECT_EQ(made[size_t(i)]->Kind, i % 2 ? ckCheckTable : ckCollection) << i;
  std::set<TCompRec*> freed;
  for (size_t i = 0; i < made.size(); i += 3) {
    pool.Free(made[i]);
    freed.insert(made[i]);
  }
  EXPECT_EQ(pool.LiveCount(), 40 - freed.size());
  for (size_t i = 0; i < freed.size(); ++i) {
    TCompRec* again = pool.Make(sales_, "", kScheme);
    EXPECT_EQ(freed.count(again), 1u) << "a freed place is used first";
    EXPECT_EQ(again->Kind, ckRootTable);
    EXPECT_EQ(again->GetCaption(), "Sales");
  }
  EXPECT_EQ(pool.LiveCount(), 40u);
  TCompRec* fresh = pool.Make(waiter, "", kScheme);
  EXPECT_EQ(freed.count(fresh), 0u);
  EXPECT_EQ(fresh->GetTableNumber(), kWaiters);
}

TEST_F(CompRecTest, AnItemLinkSetYieldsOneLinkPerAcceptedItem) {
  TRefLink set(MakeRefLinkIdent(kWaiters, 5));
  set.FTableNames = "CATEGORIES^";
  set.FLinkTable = kCategories;
  TCompRec rec(&set, "", kScheme);
  ASSERT_EQ(rec.Kind, ckItemLinks);
  EXPECT_TRUE(rec.HasLinks());
  EXPECT_TRUE(rec.OwnedLinks.empty()) << "asking makes no links";
  std::vector<TRefLink*> made;
  rec.GetLinks(made);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->FTableNames, "CATEGORIES^1");
  EXPECT_EQ(made[1]->FTableNames, "CATEGORIES^3");
  EXPECT_EQ(made[1]->FLinkAlias, "Cat3");
  EXPECT_EQ(made[0]->GetIdent(), kCategories * 256 + 255);
  EXPECT_EQ(made[0]->FLinkTable, 0) << "the link's own target is not repeated";

  // A per-item link resolves to the collection under the item's name.
  TCompRec item(made[1], "", kScheme);
  EXPECT_EQ(item.Kind, ckCollection);
  EXPECT_EQ(item.GetCaption(), "Cat3");

  // A set over a collection the owner's class has no entry for has nothing.
  TRefLink other(MakeRefLinkIdent(kCategories, 5));
  other.FTableNames = "WAITERS^";
  TCompRec none(&other, "", kScheme);
  EXPECT_FALSE(none.HasLinks());
}

TEST_F(CompRecTest, CheckTableFieldsFollowTheirColumns) {
  TCompRec root(sales_, "", kScheme);
  const TFieldRec::TList& fields = root.GetFields(false);
  EXPECT_EQ(Names(fields), (std::vector<std::string>{"SUMMA", "WAITER", "OPENED"})) << "SECRET has no axis";
  const TFieldRec* summa = Named(fields, "SUMMA");
  EXPECT_EQ(summa->Caption, "Sum");
  EXPECT_EQ(summa->Axis, daFact);
  EXPECT_EQ(summa->SubType, sftMoney);
  EXPECT_FALSE(summa->IsIdentifier);
  const TFieldRec* waiter = Named(fields, "WAITER");
  EXPECT_TRUE(waiter->IsIdentifier) << "a link of the table";
  EXPECT_EQ(waiter->Caption, "WAITER (Identifier)");
  EXPECT_EQ(waiter->Axis, daVertDim);
}

TEST_F(CompRecTest, CollectionFieldsTakeSubtypesByPropertyType) {
  TCompRec waiters(links_->FindLink(kSales, "WAITER"), "", kScheme);
  const TFieldRec::TList& fields = waiters.GetFields(true);
  const std::vector<std::string> names = Names(fields);
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "Ident");
  EXPECT_EQ(names[1], "!$DATANAME$!");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Category"), 0) << "a link of the collection";
  EXPECT_EQ(std::count(names.begin(), names.end(), "CATEGORIES^1"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "CATEGORIES^0"), 0) << "the group entry";
  EXPECT_TRUE(fields[0]->IsIdentifier);
  EXPECT_EQ(fields[0]->SubType, sftInteger);

  struct Case {
    const char* name;
    TFieldSubType subType;
    bool changeable;
  } cases[] = {
      {"Name", sftString, false},  {"Hired", sftDateTime, false}, {"Salary", sftMoney, true},
      {"Count", sftString, false}, {"Kind", sftEnum, false},
  };
  for (const Case& c : cases) {
    const TFieldRec* f = Named(fields, c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->SubType, c.subType) << c.name;
    EXPECT_EQ(f->Flags.Contains(tfChangeable), c.changeable) << c.name;
    EXPECT_EQ(f->Axis, daOutDim) << c.name;
  }
  EXPECT_EQ(Named(fields, "Hired")->GetModifiers(false).size(), 13u);
}

// Components of one table share what its links are called; a link added
// later still takes its property out of every listing made after it.
TEST_F(CompRecTest, ALinkAddedLaterLeavesTheListings) {
  TCompRec first(links_->FindLink(kSales, "WAITER"), "", kScheme);
  TCompRec second(links_->FindLink(kSales, "WAITER"), "", kScheme);
  EXPECT_NE(Named(first.GetFields(true), "Count"), nullptr);
  EXPECT_NE(Named(second.GetFields(true), "Count"), nullptr);
  AddLink(kWaiters, 2, "count", kCategories);
  EXPECT_EQ(Named(first.GetFields(true), "Count"), nullptr) << "names compare without case";
  EXPECT_EQ(Named(second.GetFields(true), "Count"), nullptr);
  EXPECT_NE(Named(second.GetFields(true), "Salary"), nullptr);
}

// With a listing cache the components of one source share one list, which
// the first sync after a source moved (a link or an extended field added)
// replaces for the readers after it; a component keeps what it read; each
// mode has its own list.
TEST_F(CompRecTest, ComponentsOfOneSourceShareTheirListingUntilASourceMoves) {
  TFieldListCache listings;
  TRefLink* waiter = links_->FindLink(kSales, "WAITER");
  TCompRec first(waiter, "", kScheme, &listings);
  TCompRec second(waiter, "", kScheme, &listings);
  TFieldRec::TList& shared = first.GetFields(true);
  EXPECT_EQ(&second.GetFields(true), &shared);
  EXPECT_EQ(listings.Count(), 1u);
  TCompRec root(sales_, "", kScheme, &listings);
  EXPECT_NE(&root.GetFields(true), &shared) << "another source lists its own";
  EXPECT_EQ(Names(root.GetFields(false)), (std::vector<std::string>{"SUMMA", "WAITER", "OPENED"}));

  AddLink(kWaiters, 2, "count", kCategories);
  EXPECT_NE(Named(second.GetFields(true), "Count"), nullptr) << "read as the last sync left it";
  listings.Sync();
  TCompRec third(waiter, "", kScheme, &listings);
  EXPECT_EQ(Named(third.GetFields(true), "Count"), nullptr) << "the added link is read";
  EXPECT_NE(Named(first.GetFields(false), "Count"), nullptr) << "an older reader keeps its list";
  EXPECT_EQ(Named(first.GetFields(true), "Count"), nullptr) << "and moves on when it reloads";

  SetStandardMode(false);
  EXPECT_NE(&second.GetFields(true), &third.GetFields(false)) << "each mode has its list";
  SetStandardMode(true);
  auto* ext = static_cast<TRefExtendedField*>(extended_->CreateItem(1));
  ext->FScheme = kScheme;
  ext->FRefID = uint8_t(kSales);
  ext->FFieldName = "SUMMA";
  extended_->MarkLoaded();
  listings.Sync();
  EXPECT_EQ(Named(root.GetFields(true), "SUMMA"), nullptr) << "an extended field added is hidden after a sync";
  listings.Clear();
  EXPECT_EQ(listings.Count(), 0u);
}

TEST_F(CompRecTest, VariantsFollowTheSubtype) {
  struct Case {
    TFieldSubType subType;
    std::vector<tdDimModifier> modifiers;
  } cases[] = {
      {sftDateTime,
       {dm_none, dm_y_split, dm_q_split, dm_m_split, dm_t_split, dm_w_split, dm_dw_split, dm_d_split, dm_date_split,
        dm_hour_split, dm_min_split, dm_sec_split, dm_time_split}},
      {sftDate, {dm_none, dm_y_split, dm_q_split, dm_m_split, dm_t_split, dm_w_split, dm_dw_split, dm_d_split}},
      {sftTime, {dm_none, dm_hour_split, dm_min_split, dm_sec_split}},
      {sftMoney, {}},
  };
  for (const Case& c : cases) {
    TFieldRec rec;
    rec.Name = "OPENED";
    rec.Axis = daVertDim;
    rec.SubType = c.subType;
    std::vector<tdDimModifier> got;
    for (const auto& v : rec.GetModifiers(false)) {
      got.push_back(v->DimModifier);
      EXPECT_EQ(v->Name, "OPENED");
      EXPECT_EQ(v->Axis, daVertDim);
      EXPECT_EQ(v->Description, "Date/Time modifier");
      EXPECT_FALSE(v->Caption.empty());
    }
    EXPECT_EQ(got, c.modifiers) << int(c.subType);
    // Kept until asked to reload.
    if (!c.modifiers.empty()) {
      const TFieldRec* first = rec.Modifiers[0].get();
      EXPECT_EQ(rec.GetModifiers(false)[0].get(), first);
    }
  }
}

TEST_F(CompRecTest, StandardModeHidesExtendedFields) {
  struct Case {
    int32_t scheme, refNo;
  } cases[] = {{kScheme, kSales}, {kScheme, 0}, {0, 0}};
  int32_t ident = 1;
  for (const Case& c : cases) {
    auto* ext = static_cast<TRefExtendedField*>(extended_->CreateItem(ident++));
    ext->FScheme = c.scheme;
    ext->FRefID = uint8_t(c.refNo);
    ext->FFieldName = "SUMMA";
    extended_->MarkLoaded();
    TCompRec root(sales_, "", kScheme);
    SetStandardMode(true);
    EXPECT_EQ(Named(root.GetFields(true), "SUMMA"), nullptr) << c.scheme << " " << c.refNo;
    SetStandardMode(false);
    const TFieldRec* summa = Named(root.GetFields(true), "SUMMA");
    ASSERT_NE(summa, nullptr);
    EXPECT_EQ(summa->ExtendedField, ext);
    extended_->DeleteAndFree(ext);
  }
}

}  // namespace
}  // namespace vq::test
