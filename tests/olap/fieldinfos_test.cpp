// Field descriptions: link-path steps, property types, links to other
// collections, check-table columns and which fields the list keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/system/tasks.h"
#include "domain/meta/reftables.h"
#include "domain/olap/olapitems.h"
#include "olap/cube/cubefieldsstruct.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/fieldinfos.h"
#include "olap/filters/refcubedim.h"
#include "refs/items/refregistry.h"
#include "rtl/typinfo.h"

namespace vq::test {

// Items of the collections the fields below describe.
class TOlapTestCategory : public TReferentItem {
  VQ_OBJECT(TOlapTestCategory, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  std::string FName;
  int32_t FCode = 0;
};

class TOlapTestDish : public TReferentItem {
  VQ_OBJECT(TOlapTestDish, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  std::string FName;
  int32_t FCount = 0;
  TPercent FShare;
  TMoney FPrice;
  TQuantity FWeight;
  TRate FRate;
  TDateTime FMade{};
  TFieldFilterMode FKind = ffmNone;
  int32_t FCategory = 0;
};

VQ_BEGIN_CLASS(TOlapTestCategory)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(Code, &Self::FCode, &Self::FCode);
VQ_END_CLASS
VQ_BEGIN_CLASS(TOlapTestDish)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(Count, &Self::FCount, &Self::FCount);
VQ_PROP(Share, &Self::FShare, &Self::FShare);
VQ_PROP(Price, &Self::FPrice, &Self::FPrice);
VQ_PROP(Weight, &Self::FWeight, &Self::FWeight);
VQ_PROP(Rate, &Self::FRate, &Self::FRate);
VQ_PROP(Made, &Self::FMade, &Self::FMade);
VQ_PROP(Kind, &Self::FKind, &Self::FKind);
VQ_PROP(Category, &Self::FCategory, &Self::FCategory);
VQ_END_CLASS

namespace {

constexpr int32_t kDishes = 10, kCategories = 11, kSalesTable = 40;

std::string Step(int32_t collection, uint8_t b2) {
  return std::string{char(collection & 0xFF), char(collection >> 8), char(b2)};
}

// Dishes (10) link to categories (11) through link 1 "CATEGORY^"; check
// table 40 has a money column SUMMA.
class FieldInfosTest : public ::testing::Test {
 protected:
  FieldInfosTest() : task0_(std::make_unique<TTask0Scope>()) {
    StartBaseReferenceManager(false, "STATION1");
    Register<TRefLinks>(kRefLinksRefNo, "REFLINKS");
    auto* dishes = Register<TReferentCollection>(kDishes, "DISHES");
    dishes->SetItemClass(TOlapTestDish::StaticClass());
    auto* categories = Register<TReferentCollection>(kCategories, "CATEGORIES");
    categories->SetItemClass(TOlapTestCategory::StaticClass());
    auto* links = static_cast<TRefLinks*>(CollectionByRefNo(kRefLinksRefNo));
    auto* link = static_cast<TRefLink*>(links->CreateItem(MakeRefLinkIdent(kDishes, 1)));
    link->FTableNames = "CATEGORY^";
    link->FLinkTable = kCategories;
    auto* tables = Register<TCheckTables>(kCheckTablesRefNo, "CHECKTABLES");
    auto* table = static_cast<TCheckTable*>(tables->CreateItem(kSalesTable));
    auto* column = static_cast<TCheckTableField*>(table->GetFields()->CreateItem(1));
    column->FFieldName = String32("SUMMA");
    column->FSubType = sftMoney;
    column->FTypeName = "MONEY";
  }
  ~FieldInfosTest() override {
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
  Tvq7OlapCubeField* Field(int32_t ident, const std::string& path, const std::string& name,
                           tdDimAxis axis = daVertDim) {
    auto* f = static_cast<Tvq7OlapCubeField*>(cube_.GetFields()->CreateItem(ident));
    f->FLinkPath = path;
    f->FFieldName = name;
    f->SetSysFieldName(String40("F" + std::to_string(ident) + "X"));
    f->SetAxis(axis);
    return f;
  }
  TFieldInfo Describe(Tvq7OlapCubeField* f) {
    TFieldInfo info;
    FillFieldInfo(&cube_, info, f);
    return info;
  }

  std::unique_ptr<TTask0Scope> task0_;
  Tvq7OlapCube cube_{5};
};

TEST_F(FieldInfosTest, DescribesPropertiesByType) {
  struct Case {
    const char* name;
    const char* format;
    uint8_t kind, dataType;
    TFieldSubType subType;
    int16_t size;
    bool mapping;
  } cases[] = {
      {"Name", "", fikProperty, fdt::String, sftString, 255, true},
      {"Count", "", fikProperty, fdt::Integer, sftString, 0, true},
      {"Share", "", fikProperty, fdt::Float, sftPercent, 0, true},
      {"Price", "", fikProperty, fdt::Currency, sftMoney, 0, true},
      {"Rate", "", fikProperty, fdt::Currency, sftRate, 0, true},
      {"Weight", "", fikProperty, fdt::Float, sftQuantity, 0, true},
      {"Made", "", fikProperty, fdt::DateTime, sftDateTime, 0, true},
      {"Kind", "", fikProperty, fdt::String, sftEnum, 40, true},
      {"Kind", "0.00", fikProperty, fdt::Integer, sftEnum, 0, false},
      {"Kind", "#,##0", fikProperty, fdt::Integer, sftEnum, 0, false},
      {"Ident", "", fikIdent, fdt::Integer, sftString, 0, true},
      {"Missing", "", fikUnresolved, fdt::None, sftString, 0, true},
  };
  int32_t ident = 1;
  for (const Case& c : cases) {
    Tvq7OlapCubeField* f = Field(ident++, Step(kDishes, 255), c.name);
    f->FFieldFormat = String255(c.format);
    const TFieldInfo info = Describe(f);
    EXPECT_EQ(info.Kind, c.kind) << c.name << c.format;
    EXPECT_EQ(info.DataType, c.dataType) << c.name << c.format;
    EXPECT_EQ(info.SubType, c.subType) << c.name << c.format;
    EXPECT_EQ(info.Size, c.size) << c.name << c.format;
    EXPECT_EQ(info.Mapping, c.mapping) << c.name << c.format;
  }
  cube_.FFlags.Include(cfNoAutoMapping);
  EXPECT_EQ(Describe(Field(50, Step(kDishes, 255), "Kind")).DataType, fdt::Integer);
}

TEST_F(FieldInfosTest, FollowsLinksAndCheckTables) {
  // A link name alone reads the linked item's Name.
  TFieldInfo info = Describe(Field(1, Step(kDishes, 255), "CATEGORY^"));
  EXPECT_EQ(info.Kind, fikProperty);
  ASSERT_NE(info.LinkedCollection, nullptr);
  EXPECT_EQ(info.LinkedCollection->GetRefID(), kCategories);
  ASSERT_NE(info.Prop, nullptr);
  EXPECT_EQ(info.Prop->Name, "Name");
  // A named linked property: kind 3 without mapping; the key path drops the last step.
  auto* code = Field(2, Step(kDishes, 255) + Step(kDishes, 1), "CATEGORY^:CODE");
  info = Describe(code);
  EXPECT_EQ(info.Kind, fikLinked);
  EXPECT_EQ(info.DataType, fdt::Integer);
  EXPECT_EQ(info.KeyPath, Step(kDishes, 255));
  EXPECT_EQ(info.Path, Step(kDishes, 255) + Step(kDishes, 1));
  // A last step naming the link resolves in the link's target.
  info = Describe(Field(3, Step(kDishes, 1), "Code"));
  EXPECT_EQ(info.Kind, fikProperty);
  EXPECT_EQ(info.DataType, fdt::Integer);
  // A number that is no collection is a check table.
  info = Describe(Field(4, Step(kSalesTable, 255), "Summa"));
  EXPECT_EQ(info.Kind, fikExternal);
  EXPECT_EQ(info.DataType, fdt::Currency);
  EXPECT_EQ(info.TypeName, "MONEY");
  EXPECT_EQ(Describe(Field(5, Step(41, 255), "Summa")).Kind, fikUnresolved) << "neither";
  EXPECT_EQ(StepTarget(kDishes, 1), kCategories);
  EXPECT_EQ(StepTarget(kDishes, 2), 0);
  EXPECT_EQ(StepTarget(77, 255), 77);
}

// A field of the items' idents names their collection: a dimension over it
// is bound to it in the structure the cube's fields give its reports, and
// offers the items' attributes.
TEST_F(FieldInfosTest, IdentsNameTheirCollectionAndBindTheirDimension) {
  struct Case {
    const char* name;
    std::string path;
    int32_t collection;  // 0: none
  } cases[] = {
      {"Ident", Step(kDishes, 255), kDishes},
      {"CATEGORY^:Ident", Step(kDishes, 255) + Step(kDishes, 1), kCategories},
      {"Name", Step(kDishes, 255), 0},
      {"CATEGORY^", Step(kDishes, 255), 0},
  };
  int32_t ident = 1;
  for (const Case& c : cases) {
    const TFieldInfo info = Describe(Field(ident++, c.path, c.name));
    EXPECT_EQ(info.MemberCollection != nullptr ? info.MemberCollection->GetRefID() : 0, c.collection) << c.name;
  }
  tdCubeStruct structure(tdVQ7CubeDim::StaticClass());
  structure.LoadFromText(CubeFieldsStructure(cube_));
  std::vector<std::string> bound;
  for (int i = 0; i < structure.Dims()->Count(); ++i)
    bound.push_back(static_cast<tdVQ7CubeDim*>(structure.Dims()->Field(i))->FCollectionName);
  EXPECT_EQ(bound, (std::vector<std::string>{"DISHES", "CATEGORIES", "", ""}));
  auto* dishes = static_cast<tdVQ7CubeDim*>(structure.Dims()->Field(0));
  IPtr<IDimAttrs> attrs = dishes->GetAttrs();
  ASSERT_TRUE(attrs);
  std::vector<std::string> names;
  for (int32_t i = 0; i < attrs->Count(); ++i) names.push_back(attrs->GetAttr(i)->GetName());
  EXPECT_NE(std::find(names.begin(), names.end(), "Name"), names.end()) << ::testing::PrintToString(names);
}

TEST_F(FieldInfosTest, CalculatedConstantAndExternalFields) {
  auto* ext = Field(1, "", "PAYED", daFact);
  ext->SetCalculationType(fcmExtSource);
  ext->FOtherSourceType = "ftWord";
  EXPECT_EQ(Describe(ext).Kind, fikExternal);
  EXPECT_EQ(Describe(ext).DataType, 4);
  auto* constant = Field(2, "", "", daFact);
  constant->SetCalculationType(fcmDefValued);
  EXPECT_EQ(Describe(constant).Kind, fikConstant);
  auto* before = Field(3, "", "", daFact);
  before->SetCalculationType(fcmCondition);
  EXPECT_EQ(Describe(before).Kind, fikBeforeGroup);
  EXPECT_EQ(Describe(before).DataType, fdt::Float);
  auto* formula = Field(4, "", "", daFact);
  formula->SetCalculationType(fcmDoFormula);
  EXPECT_EQ(Describe(formula).Kind, fikLinked);
  auto* ignored = Field(5, Step(kDishes, 255), "Name");
  ignored->SetFieldFlagView(tfIgnored, true);
  EXPECT_EQ(Describe(ignored).Kind, fikUnresolved);
  EXPECT_EQ(Describe(ignored).Name, "");
}

TEST_F(FieldInfosTest, TheListKeepsResolvedFields) {
  Field(1, Step(kDishes, 255), "Name");
  Field(2, Step(kDishes, 255), "Name");           // same key
  Field(3, Step(kDishes, 255), "Missing");        // unresolved
  Field(4, Step(kDishes, 255), "Count", daNone);  // no axis
  auto* split = Field(5, Step(kDishes, 255), "Made");
  split->FDimModifier = dm_time_split;
  split->SetSysFieldName(String40("MADE"));
  auto* unresolvedSplit = Field(6, Step(kDishes, 255), "Missing");
  unresolvedSplit->FDimModifier = dm_m_split;
  auto* emptyFormula = Field(7, "", "", daFact);
  emptyFormula->SetCalculationType(fcmDoFormula);
  auto* formula = Field(8, "", "", daFact);
  formula->SetCalculationType(fcmDoFormula);
  formula->GetFactFormula()->SetText("F1X*2");
  auto* orphan = Field(9, "", "", daFact);
  orphan->SetCalculationType(fcmAggregate);
  orphan->FFactSrcFact = 99;

  TFieldInfos infos;
  BuildFieldInfos(&cube_, &infos, true);
  std::vector<int32_t> listed;
  for (int32_t i = 0; i < infos.Count(); ++i) listed.push_back(infos.Get(i)->Field->GetIdent());
  EXPECT_EQ(listed, (std::vector<int32_t>{1, 2, 5, 6, 8}));
  EXPECT_EQ(infos.Key(2), Step(kDishes, 255) + "MADE+");
  EXPECT_EQ(infos.KeyIndexOf(cube_.GetFields()->FindByIdent(2)), 0) << "the first of equal keys";
  EXPECT_EQ(infos.Get(infos.Count()), nullptr);

  BuildFieldInfos(&cube_, &infos, false);
  listed.clear();
  for (int32_t i = 0; i < infos.Count(); ++i) listed.push_back(infos.Get(i)->Field->GetIdent());
  EXPECT_EQ(listed, (std::vector<int32_t>{1, 5, 6})) << "no repeated keys, no calculated fields";
  const std::vector<std::string> names{"made"};
  BuildFieldInfos(&cube_, &infos, true, &names);
  ASSERT_EQ(infos.Count(), 1);
  EXPECT_EQ(infos.Get(0)->Alias, "MADE_12") << "the split alias";
  EXPECT_THROW(BuildFieldInfos(nullptr, &infos, true), EAssertionFailed);
}

TEST(FieldPaths, PadPath) {
  EXPECT_EQ(PadPath(""), "");
  EXPECT_EQ(PadPath("ab"), std::string("ab\0", 3));
  EXPECT_EQ(PadPath("abcd"), std::string("abcd\0\0", 6));
  EXPECT_EQ(PadPath("abc"), "abc");
  EXPECT_EQ(FieldDataTypeByName("ftWord"), 4);
  EXPECT_EQ(FieldDataTypeByName("ftFMTBcd"), 37);
  EXPECT_EQ(FieldDataTypeByName("ftNothing"), -1);
}

}  // namespace
}  // namespace vq::test
