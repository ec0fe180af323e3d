// The report data model: field rules (source names, captions, file names,
// axis sets), sorting and numbering on the axes, the component text of a
// structure with its defaults, copies through that text, the engine's
// interfaces and their counts, the field lists of the builders, attribute
// values of linked dimensions, and the chart settings.
#include <gtest/gtest.h>

#include "core/data/componentstream.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/cubestruct.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

tdCubeDim* AddDim(tdCubeStruct& s, const std::string& name, tdDimAxis axis, int32_t position = 0) {
  auto* dim = static_cast<tdCubeDim*>(s.Dims()->Add());
  dim->PutFieldName(name);
  dim->PutCaption(name);
  dim->FDimAxis = axis;
  dim->FPosition = position;
  return dim;
}

tdCubeFact* AddFact(tdCubeStruct& s, const std::string& name) {
  auto* fact = static_cast<tdCubeFact*>(s.Facts()->Add());
  fact->PutFieldName(name);
  fact->PutCaption(name);
  return fact;
}

TEST(CubeModel, FieldRules) {
  tdCubeStruct s;
  tdCubeFact* fact = AddFact(s, "SUMMA");
  EXPECT_EQ(fact->FSrcName, "SUMMA");
  fact->PutFieldName("TOTAL");
  EXPECT_EQ(fact->FSrcName, "SUMMA") << "a source name once set stays";
  static_cast<ICubeField*>(fact)->SetFieldName("NET");
  EXPECT_EQ(fact->FSrcName, "SUMMA");
  auto* through = static_cast<tdCubeFact*>(s.Facts()->Add());
  static_cast<ICubeField*>(through)->SetFieldName("QNT");
  EXPECT_EQ(through->FSrcName, "") << "the interface leaves an empty source name empty";

  fact->PutCaption("A#1.B");
  EXPECT_EQ(fact->FCaption, "A1B");
  static_cast<ICubeField*>(fact)->SetCaption("x.y#");
  EXPECT_STREQ(static_cast<ICubeField*>(fact)->GetCaption(), "xy");

  EXPECT_EQ(s.FFileName, "Cube");
  static_cast<ICubeStruct*>(&s)->SetFileName("a:b/c?\"*<>\\|d");
  EXPECT_EQ(s.FFileName, "abcd");
  s.Clear();
  EXPECT_EQ(s.FFileName, "");
  EXPECT_EQ(s.Facts()->Count(), 0);

  tdCubeDim* dim = AddDim(s, "DISH", daVertDim);
  EXPECT_EQ(dim->FAxisSet, (tdAxisSet{daVertDim, daHorDim, daOutDim}));
  static_cast<ICubeDim*>(dim)->SetAxisSet(tdAxisSet{daNone, daFact, daVertDim});
  EXPECT_EQ(dim->FAxisSet, tdAxisSet{daVertDim});
  EXPECT_EQ(static_cast<tdCubeDim*>(s.Dims()->Add())->FDimAxis, daOutDim) << "a new dimension stands outside";
  EXPECT_EQ(static_cast<tdCubeFact*>(s.Facts()->Add())->FDimAxis, daFact);
}

TEST(CubeModel, SortingNumbersRowsAndColumnsApart) {
  tdCubeStruct s;
  AddDim(s, "B", daVertDim, 5);
  AddDim(s, "Out", daOutDim, 7);
  AddDim(s, "a", daVertDim, 5);
  AddDim(s, "Y", daHorDim, 9);
  AddDim(s, "C", daVertDim, 2);
  AddDim(s, "X", daHorDim, 9);
  s.Sort();
  std::string order;
  for (int i = 0; i < s.Dims()->Count(); ++i)
    order += s.Dims()->Dim(i)->FFieldName + ":" + std::to_string(s.Dims()->Dim(i)->FPosition) + " ";
  EXPECT_EQ(order, "C:0 a:1 B:2 X:0 Y:1 Out:0 ");

  tdCubeDim* wild = AddDim(s, "W", daVertDim, INT32_MAX);
  EXPECT_ANY_THROW(s.Sort()) << "the sort key is computed with overflow checking";
  wild->FPosition = 0;
}

// A structure of every kind of value, with its component text.
struct Golden {
  tdCubeStruct s;
  Golden() {
    s.FCaption = "Sales";
    s.PutFileName("sales");
    s.FvDrillDown = 1;
    s.FPercentState = ps_by_row;
    s.FAllowPivot = false;
    tdCubeFact* summa = AddFact(s, "SUMMA");
    summa->FFormat = "0.00";
    tdCubeFact* qnt = AddFact(s, "QNT");
    qnt->FSrcName = "qnt";  // the field name but for case: not written
    qnt->FAggrID = faMAX;
    qnt->FPreGroupType = fpgCOUNT;
    qnt->FModifier = famRANKDOWN;
    qnt->FScale = 0.5;
    qnt->FFormula = "SUMMA*2";
    qnt->FVisible = false;
    qnt->FWidth = 120;
    tdCubeDim* dish = AddDim(s, "DISH", daVertDim, 3);
    dish->FSrcName = "NAME";
    dish->FFieldType = oftString;
    dish->FDimFlags = tdDimFlags{dfTotal, dfDesc};
    dish->FDimDictionary = "MENUITEMS";
    dish->FTag = "t";
    tdCubeDim* year = AddDim(s, "YEAR", daOutDim);
    year->FFieldType = oftDateTime;
    year->FDimModifier = dm_y_split;
    year->FAxisSet = tdAxisSet{daOutDim};
  }
};

constexpr const char* kGoldenText =
    "object TCompCont\r\n"
    "  Obj.Facts = <\r\n"
    "    item\r\n"
    "      FieldName = 'QNT'\r\n"
    "      Caption = 'QNT'\r\n"
    "      Visible = False\r\n"
    "      Scale = 0.500000000000000000\r\n"
    "      AggrID = faMAX\r\n"
    "      Modifier = famRANKDOWN\r\n"
    "      PreGroupType = fpgCOUNT\r\n"
    "      Formula = 'SUMMA*2'\r\n"
    "    end\r\n"
    "    item\r\n"
    "      FieldName = 'SUMMA'\r\n"
    "      Format = '0.00'\r\n"
    "      Caption = 'SUMMA'\r\n"
    "      Scale = 1.000000000000000000\r\n"
    "    end>\r\n"
    "  Obj.Dims = <\r\n"
    "    item\r\n"
    "      FieldName = 'DISH'\r\n"
    "      SrcName = 'NAME'\r\n"
    "      Caption = 'DISH'\r\n"
    "      DimAxis = daVertDim\r\n"
    "      Tag = 't'\r\n"
    "      FieldType = oftString\r\n"
    "      DimFlags = [dfTotal, dfDesc]\r\n"
    "      DimDictionary = 'MENUITEMS'\r\n"
    "    end\r\n"
    "    item\r\n"
    "      FieldName = 'YEAR'\r\n"
    "      Caption = 'YEAR'\r\n"
    "      FieldType = oftDateTime\r\n"
    "      DimModifier = dm_y_split\r\n"
    "      AxisSet = [daOutDim]\r\n"
    "    end>\r\n"
    "  Obj.Caption = 'Sales'\r\n"
    "  Obj.FileName = 'sales'\r\n"
    "  Obj.AllowPivot = False\r\n"
    "  Obj.vDrillDown = 1\r\n"
    "  Obj.hDrillDown = -1\r\n"
    "  Obj.PercentState = ps_by_row\r\n"
    "end\r\n";

TEST(CubeModel, ComponentTextKeepsTheOrderAndLeavesDefaultsOut) {
  Golden g;
  EXPECT_EQ(g.s.AsText(), kGoldenText);
  EXPECT_EQ(g.s.Checksum(), CubeStructChecksum(kGoldenText));

  tdCubeStruct back;
  back.LoadFromText(kGoldenText);
  EXPECT_EQ(back.AsText(), kGoldenText);
  tdCubeFact* qnt = back.Facts()->Fact(0);
  EXPECT_EQ(qnt->FWidth, 0) << "widths are never stored";
  EXPECT_DOUBLE_EQ(qnt->FScale, 0.5);
  EXPECT_EQ(back.Facts()->Fact(1)->FSrcName, "SUMMA") << "an unwritten source name is the field name";
  EXPECT_EQ(back.Dims()->Dim(0)->FPosition, 0) << "numbered again after reading";

  // The compact form reads the same; a text of neither form leaves nothing.
  tdCubeStruct compact;
  TStringStream binary(ComponentTextToBinary(kGoldenText));
  compact.LoadFromStream(binary);
  EXPECT_EQ(compact.AsText(), kGoldenText);
  compact.LoadFromText("not a component");
  EXPECT_EQ(compact.Facts()->Count() + compact.Dims()->Count(), 0);
  EXPECT_EQ(compact.FFileName, "");
}

// Objects a dimension links to: a dish with a number, a name and the ident
// of its category, which links on to a category.
class TLinkedCategory : public TObject {
  VQ_OBJECT(TLinkedCategory, TObject)

 public:
  std::string FName;
};

class TLinkedDish : public TObject {
  VQ_OBJECT(TLinkedDish, TObject)

 public:
  std::string FName, FCategory;
  int32_t FCode = 0;
};

TLinkedCategory gSoups, gSalads;
TLinkedDish gBorscht;

class TCategoryAttr : public tdDimAttr {
  VQ_OBJECT(TCategoryAttr, tdDimAttr)

 public:
  using tdDimAttr::tdDimAttr;
  TClass GetLinkClass() override { return Name == "Category" ? TLinkedCategory::StaticClass() : nullptr; }
  TObject* GetLinkObject(int32_t ident) override { return ident == 1 ? &gSoups : ident == 2 ? &gSalads : nullptr; }
};

class TDishDim : public tdCubeDim {
  VQ_OBJECT(TDishDim, tdCubeDim)

 public:
  using tdCubeDim::tdCubeDim;
  TClass GetAttrClass() override { return TCategoryAttr::StaticClass(); }
  TClass GetLinkClass() override { return TLinkedDish::StaticClass(); }
  TObject* GetLinkObject(int32_t ident) override { return ident == 7 ? &gBorscht : nullptr; }
};

VQ_BEGIN_CLASS(TLinkedCategory)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_END_CLASS

VQ_BEGIN_CLASS(TLinkedDish)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(Code, &Self::FCode, &Self::FCode);
VQ_PROP(Category, &Self::FCategory, &Self::FCategory);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCategoryAttr)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDishDim)
VQ_END_CLASS

TEST(CubeModel, AttributeValuesOfLinkedDimensions) {
  gBorscht.FName = "Borscht";
  gBorscht.FCode = 12;
  gBorscht.FCategory = "1";
  gSoups.FName = "Soups";
  tdCubeStruct s(TDishDim::StaticClass());
  auto* dish = static_cast<TDishDim*>(AddDim(s, "DISH", daVertDim));
  ICubeDim* intf = dish;
  IPtr<IDimAttrs> attrs = intf->GetAttrs();
  ASSERT_TRUE(attrs);
  ASSERT_EQ(attrs->Count(), 3);
  EXPECT_STREQ(attrs->GetAttr(0)->GetName(), "Name");
  EXPECT_TRUE(attrs->GetAttr(2)->HasLink());
  EXPECT_FALSE(attrs->GetAttr(1)->HasLink());
  EXPECT_EQ(intf->GetAttrs().Get(), attrs.Get()) << "built once";
  ASSERT_TRUE(attrs->GetAttr(2)->GetAttrs());
  EXPECT_STREQ(attrs->GetAttr(2)->GetAttrs()->GetAttr(0)->GetName(), "Name");

  IPtr<IDimAttr> code = attrs->GetAttr(1);
  code->SetCaption("Number");
  EXPECT_STREQ(code->GetCaption(), "Code") << "reading a caption answers the name";

  const struct {
    const char *path, *ident, *value;
  } cases[] = {
      {"Name", "7", "Borscht"},        {"code", "7", "12"},
      {"Category.Name", "7", "Soups"}, {"Name", "8", "ERROR"},
      {"Name", "x", "ERROR"},          {"Name", "65535", "ERROR"},
      {"Price", "7", "ERROR"},         {"Category.Price", "7", "ERROR"},
      {"Missing.Name", "7", "ERROR"},  {"Name.Name", "7", "ERROR"},  // a name is no ident
  };
  for (const auto& c : cases) EXPECT_STREQ(intf->GetAttrValue(c.path, c.ident), c.value) << c.path << " " << c.ident;
  gBorscht.FCategory = "3";
  EXPECT_STREQ(intf->GetAttrValue("Category.Name", "7"), "ERROR") << "no category 3";

  tdCubeStruct plainStruct;
  tdCubeDim* plain = AddDim(plainStruct, "PLAIN", daVertDim);
  EXPECT_EQ(plain->Attrs(), nullptr);
  EXPECT_STREQ(static_cast<ICubeDim*>(plain)->GetAttrValue("Name", "7"), "ERROR") << "no linked class";
}

TEST(CubeModel, InterfacesAndTheirCounts) {
  auto* s = new tdCubeStruct;
  AddFact(*s, "SUMMA");
  AddDim(*s, "DISH", daVertDim);
  struct {
    TObject* object;
    TGUID iid;
  } const supported[] = {
      {s, ICubeStruct::IID},
      {s->Facts(), ICubeFacts::IID},
      {s->Facts(), ICubeFields::IID},
      {s->Dims(), ICubeDims::IID},
      {s->Facts()->Fact(0), ICubeFact::IID},
      {s->Facts()->Fact(0), ICubeField::IID},
      {s->Dims()->Dim(0), ICubeDim::IID},
      {s->Dims()->Dim(0), ILinkInfo::IID},
  };
  for (const auto& c : supported) EXPECT_TRUE(Supports(c.object, c.iid)) << GUIDToString(c.iid);
  EXPECT_FALSE(Supports(s->Facts()->Fact(0), ICubeDim::IID));
  EXPECT_FALSE(Supports(s->Dims()->Dim(0), ICubeFact::IID));
  EXPECT_EQ(GUIDToString(ICubeStruct::IID), "{7CAC1E59-F020-4D1E-971A-6461E5EC44B7}");

  ICubeStruct* engine = s;
  EXPECT_EQ(engine->_AddRef(), 2) << "the creator holds the first reference";
  EXPECT_EQ(engine->_Release(), 1);
  {
    IPtr<ICubeFacts> facts = engine->GetFacts();
    IPtr<ICubeFact> fact = facts->FindFact("summa");
    ASSERT_TRUE(fact);
    EXPECT_EQ(fact->GetAggrID(), faSUM);
    EXPECT_FALSE(facts->FindFact("QNT"));
    IPtr<ICubeDim> dim = engine->GetDims()->FindDim("dish");
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->GetDimAxis(), daVertDim);
  }
  engine->SetvDrillDown(2);
  engine->SetPercentState(ps_by_column);
  IPtr<ICubeStruct> clone = engine->Clone();
  EXPECT_EQ(clone->GetvDrillDown(), 2);
  EXPECT_EQ(clone->GetPercentState(), ps_by_column);
  EXPECT_EQ(clone->Checksum(), engine->Checksum());
  clone->SetCaption("changed");
  EXPECT_STREQ(engine->GetCaption(), "") << "a clone is a copy";
  EXPECT_EQ(engine->_Release(), 0);  // the creator lets go: the structure frees itself
  EXPECT_EQ(clone->GetFacts()->Count(), 1) << "the clone stands alone";
}

TEST(CubeModel, CopiesGoThroughTheTextWithTheTargetsClasses) {
  Golden g;
  tdCubeStruct target(TDishDim::StaticClass());
  target.Assign(&g.s);
  EXPECT_EQ(target.AsText(), g.s.AsText());
  EXPECT_TRUE(target.Dims()->Dim(0)->Is<TDishDim>());

  TOlapChartParams chart;
  EXPECT_THROW(target.Assign(&chart), EConvertError);
  EXPECT_EQ(target.Dims()->Count(), 0) << "cleared first";

  tdCubeDim* dim = g.s.Dims()->Dim(0);
  auto* copy = static_cast<tdCubeDim*>(target.Dims()->Add());
  copy->Assign(dim);
  EXPECT_EQ(copy->FDimFlags, dim->FDimFlags);
  EXPECT_EQ(copy->FFieldType, oftString);
  EXPECT_EQ(copy->FDimDictionary, "") << "the dictionary is not copied";
  auto* fact = static_cast<tdCubeFact*>(target.Facts()->Add());
  fact->Assign(g.s.Facts()->Fact(0));
  EXPECT_EQ(fact->FFormula, "SUMMA*2");
  EXPECT_EQ(fact->FWidth, 0) << "widths are not copied";
}

TEST(CubeModel, FieldListsOfTheBuilders) {
  Golden g;
  AddDim(g.s, "HALL", daHorDim);
  TStringList facts, outer, columns, rows;
  g.s.FillFieldLists(true, facts, outer, columns, rows);
  EXPECT_EQ(facts.Text(), "SUMMA\r\n") << "hidden facts are left out";
  EXPECT_EQ(rows.Text(), "DISH\r\n");
  EXPECT_EQ(columns.Text(), "HALL\r\n");
  EXPECT_EQ(outer.Text(), "YEAR\r\n");
  EXPECT_EQ(rows.Objects(0), g.s.Dims()->FindByCaption("DISH"));

  // The builder puts its own objects in; the next fill frees those.
  rows.PutObject(0, new TObject);
  g.s.Dims()->FindByCaption("DISH")->PutCaption("Dish");
  g.s.FillFieldLists(false, facts, outer, columns, rows);
  EXPECT_EQ(rows.Text(), "Dish\r\n");

  AddDim(g.s, "ODD", daFact);
  try {
    g.s.FillFieldLists(true, facts, outer, columns, rows);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Dimension \"ODD\" has invalid axis: 1");
  }
  EXPECT_EQ(facts.Count() + rows.Count() + columns.Count() + outer.Count(), 0)
      << "entries naming the structure's own items are dropped, not freed";
}

TEST(CubeModel, ShownLevelsCountWhatThePivotShows) {
  tdCubeStruct s;
  AddDim(s, "DISH", daVertDim);
  AddDim(s, "WAITER", daVertDim);
  AddDim(s, "HALL", daHorDim);
  struct Case {
    int32_t vDrill, hDrill, rows, columns;
  };
  // A negative drill-down, or one past the fields, shows them all.
  const Case cases[] = {{-1, -1, 2, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 5, 2, 1}, {7, -3, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vDrill << "/" << c.hDrill);
    s.FvDrillDown = c.vDrill;
    s.FhDrillDown = c.hDrill;
    EXPECT_EQ(s.ShownLevels(daVertDim), c.rows);
    EXPECT_EQ(s.ShownLevels(daHorDim), c.columns);
  }
}

TEST(CubeModel, ChartSettingsKeepTheirDefaults) {
  TOlapChartParams chart;
  EXPECT_EQ(chart.SaveToText(),
            "object TCompCont\r\n  Obj.ChartType = chtLine\r\n  Obj.ChartWidth = 0\r\n  Obj.ChartHeight = 0\r\n"
            "  Obj.FastLineWidth = 0\r\nend\r\n")
      << "only the settings without a default";
  chart.FChartType = chtPie;
  chart.FBarWidthPercent = 40;
  chart.FPieLabel = "Share";
  chart.FYOrigin = 2.5;
  chart.FMultiArea = maStacked;
  const std::string text = chart.SaveToText();
  TOlapChartParams back;
  back.LoadFromText(text);
  EXPECT_EQ(back.SaveToText(), text);
  EXPECT_EQ(back.FBarWidthPercent, 40);
  EXPECT_EQ(back.FHorBarWidthPercent, 70);
  back.LoadFromText("");
  EXPECT_EQ(back.FBarWidthPercent, 70);
  EXPECT_EQ(back.FHorBarWidthPercent, 70);
  EXPECT_EQ(back.FChartType, chtLine);
  EXPECT_EQ(back.FPieLabel, "");
}

// An item of the engine's kind with one property of each sort.
class TNoteItem : public TInterfacedCollectionItem {
  VQ_OBJECT(TNoteItem, TInterfacedCollectionItem)

 public:
  using TInterfacedCollectionItem::TInterfacedCollectionItem;
  TStringList* GetLines() const { return lines_.get(); }
  std::string FText, FScratch;
  int32_t FCount = 0;
  double FWeight = 0;
  tdChartType FKind = chtLine;

 private:
  std::unique_ptr<TStringList> lines_ = std::make_unique<TStringList>();
};

VQ_BEGIN_CLASS(TNoteItem)
VQ_PROP(Text, &Self::FText, &Self::FText);
VQ_PROP(Count, &Self::FCount, &Self::FCount);
VQ_PROP(Weight, &Self::FWeight, &Self::FWeight);
VQ_PROP(Kind, &Self::FKind, &Self::FKind);
VQ_PROP(Scratch, &Self::FScratch, &Self::FScratch).Stored(false);
VQ_PROP(Lines, &Self::GetLines, nullptr);
VQ_END_CLASS

TEST(CubeModel, CountedItemsCopyTheirStoredProperties) {
  TInterfacedCollection list(TNoteItem::StaticClass());
  auto* from = static_cast<TNoteItem*>(list.Add());
  from->FText = "soup";
  from->FCount = 3;
  from->FWeight = 0.25;
  from->FKind = chtPie;
  from->FScratch = "not stored";
  from->GetLines()->Add("a line");
  auto* to = static_cast<TNoteItem*>(list.Add());
  to->Assign(from);
  EXPECT_EQ(to->FText, "soup");
  EXPECT_EQ(to->FCount, 3);
  EXPECT_EQ(to->FWeight, 0.25);
  EXPECT_EQ(to->FKind, chtPie);
  EXPECT_EQ(to->FScratch, "") << "an unstored property stays";
  EXPECT_EQ(to->GetLines()->Text(), "a line\r\n");

  TInterfacedCollection copy(TNoteItem::StaticClass());
  copy.Assign(&list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(static_cast<TNoteItem*>(copy.Items(1))->FText, "soup");

  tdCubeStruct s;
  EXPECT_THROW(AddFact(s, "SUMMA")->TInterfacedCollectionItem::Assign(from), EConvertError)
      << "an item of another class";
  EXPECT_FALSE(Supports(list.Items(0), ICubeField::IID));
}

}  // namespace
}  // namespace vq::test
