// The report data model: field rules (source names, captions, file names,
// axis sets), sorting and numbering on the axes, the component text of a
// structure with its defaults, copies through that text, the engine's
// interfaces and their counts, the field lists of the builders, attribute
// values of linked dimensions, and the chart settings.
#include <gtest/gtest.h>

#include "core/componentstream.h"
#include "olap/cubemodel.h"
#include "olap/cubestruct.h"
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

}  // namespace
}  // namespace vq::test
