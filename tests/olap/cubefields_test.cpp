// Cube fields and cubes: name resolution and aliases, captions and system
// names, axis order lists, references, the validation texts in their order,
// relative date windows on a fixed clock and the dialect documents of cube
// SQL.
#include <gtest/gtest.h>

#include "core/system/errors.h"
#include "core/text/datalangs.h"
#include "domain/olap/olapitems.h"
#include "olap/cube/cubesql.h"
#include "olap/cube/cubestruct.h"
#include "refs/items/custprops.h"
#include "rtl/clock.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

// "code: message" of the error the action raises, "no error" otherwise.
template <class F>
std::string RaisedBy(F&& action) {
  try {
    action();
  } catch (const ProcessErrorException& e) {
    std::string text = e.Message();
    if (const size_t colon = text.find("):"); text.starts_with("OVALISERR(") && colon != std::string::npos)
      text = text.substr(colon + 2);
    return std::to_string(e.Code) + ": " + text;
  }
  return "no error";
}

Tvq7OlapCubeField* AddCubeField(Tvq7OlapCube& cube, int32_t ident, tdDimAxis axis, const std::string& sysName,
                                const std::string& fieldName = "", const std::string& linkPath = "\x01\x00\x02") {
  auto* field = static_cast<Tvq7OlapCubeField*>(cube.GetFields()->CreateItem(ident));
  field->FLinkPath = linkPath;
  field->FFieldName = fieldName.empty() ? sysName : fieldName;
  field->SetSysFieldName(String40(sysName));
  field->SetAxis(axis);
  return field;
}

TEST(OlapCubeFields, TheNameTokenResolvesInsideACubeOnly) {
  struct Case {
    bool inCube;
    bool alterNames;
    const char* resolved;
  } cases[] = {
      {true, false, "NAME_SHORT"},
      {true, true, "ALTNAME_SHORT"},
      {false, false, "!$DATANAME$!_SHORT"},
  };
  for (const Case& c : cases) {
    Tvq7OlapCube cube;
    cube.FAlterNames = c.alterNames;
    Tvq7OlapCubeField loose(1);
    Tvq7OlapCubeField* field = c.inCube ? static_cast<Tvq7OlapCubeField*>(cube.GetFields()->CreateItem(1)) : &loose;
    field->SetFieldName("!$DATANAME$!_Short");
    EXPECT_EQ(field->GetFieldName(), c.resolved) << c.inCube << c.alterNames;
  }
  // Copies keep the token; the reading cube substitutes its own choice.
  Tvq7OlapCube source, target;
  target.FAlterNames = true;
  source.GetFields()->CreateItem(4);
  source.GetFields()->FindByIdent(4)->SetFieldName("!$DATANAME$!");
  target.SetFields(source.GetFields());
  EXPECT_EQ(target.GetFields()->FindByIdent(4)->FFieldName, "!$DATANAME$!");
  EXPECT_EQ(target.GetFields()->FindByIdent(4)->GetFieldName(), "ALTNAME");
  EXPECT_EQ(source.GetFields()->FindByIdent(4)->GetFieldName(), "NAME");
  // Suspended substitution keeps the token too.
  target.GetFields()->SuspendSubstitution();
  EXPECT_EQ(target.GetFields()->FindByIdent(4)->GetFieldName(), "!$DATANAME$!");
  target.GetFields()->ResumeSubstitution();
}

TEST(OlapCubeFields, CaptionsAndSystemNamesStayUnique) {
  Tvq7OlapCube cube;
  Tvq7OlapCubeFields* fields = cube.GetFields();
  auto* a = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(1));
  auto* b = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(2));
  auto* c = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(3));
  a->SetUserName(String255("SUM"));
  b->SetUserName(String255("Sum"));
  c->SetUserName(String255("Sum"));
  EXPECT_EQ(b->GetUserName(), "Sum1");
  EXPECT_EQ(c->GetUserName(), "Sum2");

  // A field still named by default takes its name from the field name; a
  // taken name gets a number, a field on the same path shares the name.
  auto* d = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(4));
  d->SetLinkPath("\x01\x00\x02");
  d->SetFieldName("Price");
  EXPECT_EQ(d->GetSysFieldName().Value(), "PRICE");
  EXPECT_EQ(d->GetUserName(), "PRICE") << "the caption followed the default name";
  auto* e = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(5));
  e->SetLinkPath("\x03\x00\x04");
  e->SetFieldName("Price");
  EXPECT_EQ(e->GetSysFieldName().Value(), "PRICE1");
  auto* f = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(6));
  f->SetLinkPath("\x01\x00\x02");
  f->SetFieldName("Price");
  EXPECT_EQ(f->GetSysFieldName().Value(), "PRICE");
  // A field name that is no identifier keeps the default name; so does a
  // field whose name was chosen.
  auto* g = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(7));
  g->SetLinkPath("\x01\x00\x02");
  g->SetFieldName("Dish:Name");
  EXPECT_EQ(g->GetSysFieldName().Value(), "F00000007");
  EXPECT_EQ(g->GetFieldNameTail(), "NAME");
  EXPECT_EQ(g->GetKeyLinkPath(), "");
  d->SetSysFieldName(String40("My Price"));
  d->SetFieldName("Cost");
  EXPECT_EQ(d->GetSysFieldName().Value(), "MYPRICE");
}

TEST(OlapCubeFields, FactScaleIsClamped) {
  const std::pair<double, double> cases[] = {{5, 1.0}, {0, 0.0001}, {-1, 0.0001}, {0.25, 0.25}, {1, 1}};
  for (auto [written, stored] : cases) {
    Tvq7OlapCubeField field;
    field.SetFactScale(written);
    EXPECT_DOUBLE_EQ(field.FFactScale, stored) << written;
  }
}

TEST(OlapCubeFields, AxesKeepOrderListsAndPositions) {
  Tvq7OlapCube cube;
  Tvq7OlapCubeFields* fields = cube.GetFields();
  auto* a = AddCubeField(cube, 1, daFact, "A");
  auto* b = AddCubeField(cube, 2, daFact, "B");
  auto* c = AddCubeField(cube, 3, daFact, "C");
  auto* d = AddCubeField(cube, 4, daOutDim, "D");
  EXPECT_EQ(a->GetPosition(), 0);
  EXPECT_EQ(c->GetPosition(), 2);
  EXPECT_EQ(d->GetPosition(), -1) << "outer dimensions have no list";
  a->SetPosition(99);
  EXPECT_EQ(a->GetPosition(), 2);
  EXPECT_EQ(b->GetPosition(), 0);
  a->SetPosition(-1);
  EXPECT_EQ(a->GetPosition(), -1);
  EXPECT_EQ(a->FAxis, daFact) << "leaving the list keeps the axis";
  a->SetPosition(0);
  EXPECT_EQ(a->GetPosition(), 0);
  // A new axis moves the field to the end of the other list.
  AddCubeField(cube, 5, daVertDim, "E");
  b->SetAxis(daVertDim);
  EXPECT_EQ(b->GetPosition(), 1);
  EXPECT_EQ(c->GetPosition(), 1);
  ASSERT_EQ(fields->OrderList(daFact)->size(), 2u);

  // A copy places the positions verbatim, whatever the item order.
  Tvq7OlapCube copy;
  copy.SetFields(fields);
  for (int32_t ident : {1, 2, 3, 4, 5})
    EXPECT_EQ(copy.GetFields()->FindByIdent(ident)->GetPosition(), fields->FindByIdent(ident)->GetPosition()) << ident;
  // Deleting a field takes it out of its list.
  fields->DeleteAt(fields->IndexOfIdent(3));
  EXPECT_EQ(a->GetPosition(), 0);
  EXPECT_EQ(fields->OrderList(daFact)->size(), 1u);
}

TEST(OlapCubeFields, WhichAxesAFieldMayTake) {
  struct Case {
    tdDimAxis axis;
    TFieldCalculationMode calc;
    bool calcBeforeGroup;
    bool changeable;
    bool path;
    tdDimAxis target;
    bool allowed;
  } cases[] = {
      {daFact, fcmNone, false, false, true, daVertDim, true},         // a plain fact
      {daFact, fcmDoFormula, false, false, false, daVertDim, false},  // calculated after grouping
      {daFact, fcmDoFormula, true, false, false, daHorDim, true},     // calculated in the rows
      {daFact, fcmDoFormula, false, true, false, daHorDim, true},     // changeable
      {daVertDim, fcmNone, false, false, true, daOutDim, true},
      {daVertDim, fcmNone, false, false, true, daFact, false},
      {daVertDim, fcmNone, false, false, true, daNone, false},
      {daNone, fcmExtSource, false, false, false, daFact, true},
      {daNone, fcmNone, false, false, true, daHorDim, false},
      {daNone, fcmNone, false, false, true, daNone, true},  // its own axis
  };
  for (const Case& c : cases) {
    Tvq7OlapCubeField field(1);
    field.FAxis = c.axis;
    field.SetCalculationType(c.calc);
    field.SetFieldFlagView(tfCalcBeforeGroup, c.calcBeforeGroup);
    field.SetFieldFlagView(tfChangeable, c.changeable);
    if (c.path) field.FLinkPath = "\x01\x00\x02";
    EXPECT_EQ(field.CanBeOnAxis(c.target), c.allowed) << int(c.axis) << " " << int(c.calc) << " -> " << int(c.target);
  }
}

TEST(OlapCubeFields, AliasesOfSplitDimensions) {
  Tvq7OlapCube cube;
  auto* date = AddCubeField(cube, 1, daVertDim, "DATE", "Date");
  auto* year = AddCubeField(cube, 2, daVertDim, "DATE", "Date");
  year->FDimModifier = dm_y_split;
  EXPECT_EQ(year->GetSplitAlias(), "DATE_1");
  EXPECT_EQ(year->GetDataAlias(), "DATE") << "the plain field's column";
  EXPECT_EQ(date->GetDataAlias(), "DATE");
  // Without a plain field: the name and the index of its first field.
  Tvq7OlapCube lone;
  AddCubeField(lone, 1, daVertDim, "OTHER", "Other");
  auto* month = AddCubeField(lone, 2, daVertDim, "MONTHS", "Date");
  month->FDimModifier = dm_m_split;
  EXPECT_EQ(month->GetDataAlias(), "DATE___1");
  EXPECT_EQ(month->GetSplitAlias(), "MONTHS") << "an own system name needs no suffix";
  auto* time = AddCubeField(lone, 3, daVertDim, "DATE", "Date");
  time->FDimModifier = dm_time_split;
  EXPECT_EQ(time->GetDataAlias(), "DATE_12");
  // A calculated field selects its source field's data.
  auto* formula = AddCubeField(lone, 4, daFact, "SHARE", "", "");
  formula->FFactSrcFact = 1;
  EXPECT_EQ(formula->GetDataAlias(), "OTHER");
  Tvq7OlapCubeField loose(9);
  loose.SetSysFieldName(String40("Loose"));
  EXPECT_EQ(loose.GetDataAlias(), "LOOSE");
}

TEST(OlapCubeFields, DeletingAReferencedFactIsRefused) {
  Tvq7OlapCube cube;
  Tvq7OlapCubeFields* fields = cube.GetFields();
  auto* sum = AddCubeField(cube, 1, daFact, "SUMMA");
  auto* formula = AddCubeField(cube, 2, daFact, "DOUBLED", "", "");
  formula->SetCalculationType(fcmDoFormula);
  formula->GetFactFormula()->SetText("SUMMA*2");
  formula->SetUserName(String255("Doubled"));
  sum->SetUserName(String255("Sum"));
  EXPECT_TRUE(formula->References(sum));
  EXPECT_EQ(RaisedBy([&] { fields->DeleteAt(0); }), "576: Field 'Doubled' references Field 'Sum'.");
  EXPECT_EQ(RaisedBy([&] { fields->DeleteByIdent(1); }), "576: Field 'Doubled' references Field 'Sum'.");
  EXPECT_EQ(fields->GetCount(), 2);
  // An aggregate refers by ident.
  auto* avg = AddCubeField(cube, 3, daFact, "AVGSUM", "", "");
  avg->SetCalculationType(fcmAggregate);
  avg->FFactSrcFact = 2;
  EXPECT_NE(RaisedBy([&] { fields->DeleteByIdent(2); }), "no error");
  fields->DeleteByIdent(3);
  fields->DeleteByIdent(2);
  EXPECT_EQ(fields->GetCount(), 1);
}

TEST(OlapCubeFields, ValidationTextsInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(Tvq7OlapCube&, Tvq7OlapCubeField&)> setup;
    const char* error;
  } cases[] = {
      {"plain", [](Tvq7OlapCube&, Tvq7OlapCubeField&) {}, "no error"},
      {"empty formula", [](Tvq7OlapCube&, Tvq7OlapCubeField& f) { f.SetCalculationType(fcmDoFormula); },
       "574: Can not save Formula Fact 'Test' with empty formula."},
      {"no value", [](Tvq7OlapCube&, Tvq7OlapCubeField& f) { f.SetCalculationType(fcmDefValued); },
       "661: Can not save Fact 'Test' with empty value."},
      {"undefined", [](Tvq7OlapCube&, Tvq7OlapCubeField& f) { f.SetCalculationType(fcmUndefined); },
       "7019: Calculation type for field 'Test' ('TEST') is not specified"},
      {"division without operands",
       [](Tvq7OlapCube&, Tvq7OlapCubeField& f) {
         f.SetCalculationType(fcmDivision);
         f.FFactNumerator = 1;
       },
       "7026: Can not save Fact Division  'Test' with invalid Operands Fact assigned."},
      {"aggregate of a dimension",
       [](Tvq7OlapCube&, Tvq7OlapCubeField& f) {
         f.SetCalculationType(fcmAggregate);
         f.FFactSrcFact = 2;
       },
       "575: Can not save Aggregation Fact 'Test' with invalid Source Fact assigned."},
      {"condition without source",
       [](Tvq7OlapCube&, Tvq7OlapCubeField& f) {
         f.SetCalculationType(fcmCondition);
         f.FFactSrcFact = 77;
       },
       "575: Can not save Aggregation Fact 'Test' with invalid Source Fact assigned."},
      {"illegal system name", [](Tvq7OlapCube&, Tvq7OlapCubeField& f) { f.SetSysFieldName(String40("9LIVES")); },
       "549: Field 'Test' has illegal system name '9LIVES'. System name must be alphanumerical in english charset "
       "with first character in letters."},
      // The calculation is checked before the name.
      {"both",
       [](Tvq7OlapCube&, Tvq7OlapCubeField& f) {
         f.SetSysFieldName(String40("9LIVES"));
         f.SetCalculationType(fcmDefValued);
       },
       "661: Can not save Fact 'Test' with empty value."},
      {"same name from another column",
       [](Tvq7OlapCube&, Tvq7OlapCubeField& f) { f.SetSysFieldName(String40("SUMMA")); },
       "578: Fields 'Test' and 'Sum' have the same system name 'SUMMA'. Fields can and must have the same system "
       "name if they get data from the same data field only."},
      {"same name, same column",
       [](Tvq7OlapCube&, Tvq7OlapCubeField& f) {
         f.SetSysFieldName(String40("summa"));
         f.FFieldName = "SUMMA";
       },
       "no error"},
      {"same name, ignored",
       [](Tvq7OlapCube&, Tvq7OlapCubeField& f) {
         f.SetSysFieldName(String40("SUMMA"));
         f.SetFieldFlagView(tfIgnored, true);
       },
       "no error"},
  };
  for (const Case& c : cases) {
    Tvq7OlapCube cube;
    auto* sum = AddCubeField(cube, 1, daFact, "SUMMA");
    sum->SetUserName(String255("Sum"));
    AddCubeField(cube, 2, daVertDim, "DISH");
    auto* field = AddCubeField(cube, 3, daFact, "TEST", "Other");
    field->SetUserName(String255("Test"));
    c.setup(cube, *field);
    EXPECT_EQ(RaisedBy([&] { field->Validate(); }), c.error) << c.name;
  }
  // A division with both operands gets its formula from their names.
  Tvq7OlapCube cube;
  AddCubeField(cube, 1, daFact, "SUMMA", "Summa");
  AddCubeField(cube, 2, daFact, "QNT", "Quantity");
  auto* division = AddCubeField(cube, 3, daFact, "PRICE", "", "");
  division->SetCalculationType(fcmDivision);
  division->FFactNumerator = 1;
  division->FFactDenominator = 2;
  EXPECT_EQ(RaisedBy([&] { division->Validate(); }), "no error");
  EXPECT_EQ(division->GetFactFormula()->Text(), "SUMMA/QUANTITY\r\n");
}

TEST(OlapCubeFields, StructureNeedsFactsDimensionsAndDistinctCaptions) {
  Tvq7OlapCube cube;
  Tvq7OlapCubeFields* fields = cube.GetFields();
  EXPECT_EQ(RaisedBy([&] { fields->CheckStructure(); }), "no error") << "an empty list";
  auto* dish = AddCubeField(cube, 1, daNone, "DISH");
  EXPECT_EQ(RaisedBy([&] { fields->CheckStructure(); }),
            "596: Define at least one Fact field before saving Cube structure.");
  AddCubeField(cube, 2, daFact, "SUMMA");
  EXPECT_EQ(RaisedBy([&] { fields->CheckStructure(); }),
            "597: Define at least one Dimension in working area before saving Cube structure.");
  dish->SetAxis(daOutDim);
  EXPECT_NE(RaisedBy([&] { fields->CheckStructure(); }), "no error") << "outer dimensions do not count";
  dish->SetAxis(daHorDim);
  EXPECT_EQ(RaisedBy([&] { fields->CheckStructure(); }), "no error");
  // Captions repeated through a stored value (not the setter).
  dish->FUserName = String255("summa");
  EXPECT_EQ(RaisedBy([&] { fields->CheckStructure(); }),
            "7021: OLAP Cube fields 'DISH' and 'SUMMA' have same user name: 'SUMMA'");
}

TEST(OlapCubeFields, RelativeDateWindowsFollowTheClock) {
  ScopedDate date(EncodeDateTime(2027, 3, 15, 10, 30, 0, 0));
  auto day = [](int y, int m, int d) { return int64_t(EncodeDate(y, m, d).Value()); };
  struct Case {
    TFieldDateFilterMode mode;
    uint16_t n;
    int64_t min;
  } cases[] = {
      {dfmXMonths, 2, day(2027, 1, 1)},
      {dfmXDays, 3, day(2027, 3, 12)},
      {dfmXWeeks, 1, day(2027, 3, 8)},  // 8 March is a Monday
      {dfmXWeeks, 0, day(2027, 3, 15)},
      {dfmXQuarters, 1, day(2026, 10, 1)},
      {dfmXQuarters, 0, day(2027, 1, 1)},
      {dfmXYears, 2, day(2025, 1, 1)},
      // A window reaching past the calendar's first year starts there.
      {dfmXYears, 65535, day(1, 1, 1)},
      {dfmXMonths, 24000, day(27, 3, 1)},
      {dfmXQuarters, 65535, day(1, 1, 1)},
  };
  for (const Case& c : cases) {
    Tvq7OlapCubeField field;
    field.FFltMinValue = 5;
    field.FFltMaxValue = 6;
    field.FFltDateMode = c.mode;
    field.FFltDateValue = c.n;
    EXPECT_EQ(field.GetFltMinValue(), c.min) << int(c.mode) << " " << c.n;
    EXPECT_EQ(field.GetFltMaxValue(), day(2100, 1, 1));
    EXPECT_EQ(field.FFltMinValue, 5) << "the stored bound stays";
  }
  Tvq7OlapCubeField fixed;
  fixed.FFltMinValue = 5;
  EXPECT_EQ(fixed.GetFltMinValue(), 5);
  EXPECT_THROW(fixed.RelativeDateMin(), EAssertionFailed);
}

TEST(OlapCubeFields, ValueListsArePackedIdents) {
  Tvq7OlapCubeField field;
  field.FFltValueList = std::string("\x01\x00\x00\x00\xFF\xFF\xFF\x7F\x09", 9);
  EXPECT_EQ(field.ValueListCount(), 2) << "the ninth byte is ignored";
  EXPECT_EQ(field.ValueListItem(0), 1);
  EXPECT_EQ(field.ValueListItem(1), 0x7FFFFFFF);
  field.SetValueListCount(3);
  field.SetValueListItem(2, -2);
  EXPECT_EQ(field.FFltValueList.substr(8), std::string("\xFE\xFF\xFF\xFF", 4));
  EXPECT_EQ(field.ValueListItem(2), -2);
}

TEST(OlapCubeFields, FreeStandingListsTakeACubeIdent) {
  Tvq7OlapCubeFields loose;
  loose.setCubeSIFR(42);
  EXPECT_EQ(loose.GetCubeIdent(), 42);
  auto* field = static_cast<Tvq7OlapCubeField*>(loose.CreateItem(5));
  EXPECT_EQ(field->GetOwnerCubeIdent(), 42);
  Tvq7OlapCube cube(7);
  EXPECT_EQ(cube.GetFields()->GetCubeIdent(), 7);
  EXPECT_THROW(cube.GetFields()->setCubeSIFR(3), EAssertionFailed);
  Tvq7OlapCubeField outside(1);
  EXPECT_THROW(outside.SetLinkPath(std::string(61, 'x')), EAssertionFailed);
  EXPECT_EQ(outside.FLinkPath, "");
}

TEST(OlapCubes, ActivationChecksOfPurposes) {
  struct Case {
    TOlapCubePurpose purpose;
    const char* sysName;
    int32_t reference;
    const char* error;
  } cases[] = {
      {caReportData, "", 0, "no error"},
      {caCashReportData, "", 0, "7005: Can not activate OLAP Cube 'Sales': system name is empty"},
      {caCashReportData, "1abc", 0,
       "7006: Can not activate OLAP Cube 'Sales': system name '1abc' is not a valid identifier"},
      {caCashReportData, "CashSales", 0, "no error"},
      {caReferencesData, "", 0, "5095: Can not save OLAP Cube 'Sales' with empty 'Reference' property"},
      {caReferencesData, "", 72, "no error"},
  };
  for (const Case& c : cases) {
    Tvq7OlapCube cube(3);
    cube.FName = dynstr040("Sales");
    cube.SetCubePurpose(c.purpose);
    cube.FSysName = c.sysName;
    cube.FReferenceN = c.reference;
    EXPECT_EQ(RaisedBy([&] { cube.RefreshDerived(); }), c.error) << c.sysName;
  }
  Tvq7OlapCube cube;
  cube.SetCubePurpose(caReferencesData);
  EXPECT_EQ(cube.FPeriodicity, cpNever);
  cube.FPeriodicity = cpDay;
  cube.SetCubePurpose(caReferencesData);
  EXPECT_EQ(cube.FPeriodicity, cpDay) << "only a change stops the rebuilds";
  cube.FOvalisPreset = pmDealer;
  EXPECT_EQ(cube.GetPresetLockFlags(pmNone), 53);
  EXPECT_EQ(cube.GetPresetLockFlags(pmDealer), 0);
}

TEST(OlapCubes, NextBuildTimes) {
  auto at = [](int y, int m, int d, int h, int n = 0) { return EncodeDateTime(y, m, d, h, n, 0, 0); };
  struct Case {
    TOlapCubePeriodicity periodicity;
    uint8_t hour;
    TDateTime last, next;
  } cases[] = {
      {cpDay, 3, at(2027, 5, 6, 14, 30), at(2027, 5, 7, 3)},
      {cpDay, 3, at(2027, 5, 6, 2), at(2027, 5, 6, 3)},
      {cpDay, 255, at(2027, 5, 6, 14, 30), at(2027, 5, 7, 14, 30)},
      {cpHour, 255, at(2027, 5, 6, 23, 30), at(2027, 5, 7, 0, 30)},
      {cpHalfDay, 3, at(2027, 5, 6, 14), at(2027, 5, 7, 2)},  // the hour applies from cpDay on only
      {cpWeek, 255, at(2027, 5, 6, 1), at(2027, 5, 13, 1)},
      {cpMonth, 4, at(2027, 1, 31, 1), at(2027, 2, 28, 4)},
      {cpMonday, 255, at(2027, 5, 5, 9), at(2027, 5, 10, 9)},  // Wednesday
      {cpMonday, 255, at(2027, 5, 9, 9), at(2027, 5, 10, 9)},  // Sunday
      {cpMonday, 255, at(2027, 5, 10, 10), at(2027, 5, 17, 10)},
      {cpMonday, 12, at(2027, 5, 10, 10), at(2027, 5, 10, 12)},
      {cpSaturday, 255, at(2027, 5, 9, 9), at(2027, 5, 15, 9)},
      {cpQuarterFirstDay, 5, at(2027, 4, 1, 1), at(2027, 4, 1, 5)},
      {cpQuarterFirstDay, 5, at(2027, 4, 2, 1), at(2027, 7, 1, 5)},
      {cpQuarterFirstDay, 255, at(2027, 11, 15, 8), at(2028, 1, 1, 8)},
      {cpMonthFirstDay, 255, at(2027, 12, 1, 8), at(2028, 1, 1, 8)},
      {cpYearFirstDay, 6, at(2027, 1, 1, 2), at(2027, 1, 1, 6)},
      {cpYearFirstDay, 6, at(2027, 1, 2, 2), at(2028, 1, 1, 6)},
      {cpNever, 3, at(2027, 1, 2, 2), TDateTime(0)},
      {cpNewData, 255, at(2027, 1, 2, 2), TDateTime(0)},
      {cpOnDemand, 255, at(2027, 1, 2, 2), TDateTime(0)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(OlapNextTime(c.periodicity, c.hour, c.last).Value(), c.next.Value(), 1e-7)
        << int(c.periodicity) << " " << int(c.hour) << " " << FormatDateTime("yyyy-mm-dd hh:nn", c.last);
}

TEST(OlapCubes, DataVersionsMoveOnAndWrap) {
  const std::pair<uint32_t, uint32_t> cases[] = {{5, 6}, {0xFFFFFFFEu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1}};
  for (auto [from, to] : cases) {
    Tvq7OLAPCubeStatus status;
    status.FDataVer = from;
    status.NewDataVersion();
    EXPECT_EQ(status.FDataVer, to) << from;
  }
  Tvq7OLAPCubeStatus fresh;
  fresh.NewDataVersion();
  EXPECT_NE(fresh.FDataVer, 0u) << "a first version is never 0";
}

TEST(OlapCubes, SecondaryKeysOfStatusesAndExtendedFields) {
  Tvq7OLAPCubeStatus status;
  status.FRepsServerID = TLinkToReportsServer(3);
  status.FrefNo = 124;
  status.FobjID = TLinkToSomeItem(0x01020304);
  std::string key = "stale";
  status.GetSecondaryKey(0, key);
  EXPECT_EQ(key, std::string("\x03\0\0\0\x7C\0\0\0\x04\x03\x02\x01", 12));
  try {
    status.GetSecondaryKey(1, key);
    ADD_FAILURE() << "order 1 is refused";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Tvq7OLAPCubeStatus.GetSecondaryKey: unknown OrderIndex = 1");
  }

  TRefExtendedField field;
  field.FFieldName = "NAME";
  field.FScheme = 5;
  field.FRefID = 7;
  field.GetSecondaryKey(0, key);
  EXPECT_EQ(key, std::string("NAME\x05\0\0\0\x07\0\0\0", 12));
}

TEST(OlapCubes, ExtendedFieldsFallBackToSchemeThenToNone) {
  TRefExtendedFields fields;
  auto add = [&](int32_t ident, int32_t scheme, uint8_t refId, const std::string& name) {
    auto* field = static_cast<TRefExtendedField*>(fields.CreateItem(ident));
    field->FScheme = scheme;
    field->FRefID = refId;
    field->FFieldName = name;
  };
  add(1, 0, 0, "NAME");
  add(2, 5, 0, "NAME");
  add(3, 5, 7, "NAME");
  add(4, 0, 0, "CODE");
  add(5, 6, 7, "PRICE");
  fields.MarkLoaded();
  struct Case {
    int32_t scheme, refNo;
    std::string name;
    int32_t found;  // 0: none
  } cases[] = {
      {5, 7, "NAME", 3},  {5, 8, "NAME", 2},  {6, 7, "NAME", 1},  {5, 7, "CODE", 4},
      {6, 7, "PRICE", 5}, {6, 0, "PRICE", 0}, {0, 0, "PRICE", 0}, {5, 7, "name", 0},
  };
  for (const Case& c : cases) {
    TRefExtendedField* found = fields.FindExtendedField(c.scheme, c.refNo, c.name);
    EXPECT_EQ(found ? found->GetIdent() : 0, c.found) << c.scheme << " " << c.refNo << " " << c.name;
  }
}

TEST(OlapCubes, ReportTitlesFollowTheDataLanguage) {
  ScopeExit restore([] { SetAltLanguageActive(false, 0); });
  struct Case {
    std::string title, altTitle;
    bool alternative;
    std::string expected;
  } cases[] = {
      {"", "", false, "Daily sales"},      {"", "", true, "Daily sales"},      {"Sales", "Ventes", false, "Sales"},
      {"Sales", "Ventes", true, "Ventes"}, {"Sales", "", true, "Daily sales"}, {"", "Ventes", false, "Daily sales"},
  };
  for (const Case& c : cases) {
    Tvq7OlapReport report(1);
    report.FName = dynstr040("Daily sales");
    report.FReportTitle = String100(c.title);
    report.FAltReportTitle = String100(c.altTitle);
    SetAltLanguageActive(c.alternative, 0);
    EXPECT_EQ(report.GetReportTitle(), c.expected) << c.title << "/" << c.altTitle << " " << c.alternative;
  }
}

TEST(OlapCubes, FilterFieldsBecomeCustomProperties) {
  // Other enumerators (generated properties) may add to the same lists: keep
  // the filter properties and their caption lines.
  auto enumerate = [](Tvq7OlapCube& cube, std::vector<std::string>& lines) {
    std::vector<const TPropInfo*> all, props;
    TStringList captions;
    enumClassTypeProps(Tvq7OlapCube::StaticClass(), &cube, &captions, 0, all);
    for (const TPropInfo* p : all)
      if (p->PropType == VQ_TYPEINFO(TFieldFilterMode)) props.push_back(p);
    lines.clear();
    for (int i = 0; i < captions.Count(); ++i)
      for (const TPropInfo* p : props)
        if (captions[i].starts_with(p->Name + "=")) lines.push_back(captions[i]);
    return props;
  };
  Tvq7OlapCube cube(42);
  AddCubeField(cube, 3, daVertDim, "DISH");
  std::vector<std::string> lines;
  std::vector<const TPropInfo*> props = enumerate(cube, lines);
  ASSERT_EQ(props.size(), 1u);
  EXPECT_TRUE(props[0]->Name.ends_with("00000000000")) << props[0]->Name;
  EXPECT_EQ(props[0]->Index, 0);
  EXPECT_TRUE(lines.empty()) << "no caption line for the property of no field";
  auto* filter = AddCubeField(cube, 5, daVertDim, "WAITER");
  filter->SetUserName(String255("Waiter"));
  filter->SetFieldFlagView(tfCubePropFilter, true);
  props = enumerate(cube, lines);
  ASSERT_EQ(props.size(), 2u);
  EXPECT_TRUE(props[1]->Name.ends_with("00000000425")) << props[1]->Name;
  EXPECT_EQ(props[1]->Index, 5);
  EXPECT_EQ(GetOrdProp(&cube, props[1]), ffmNone);
  SetOrdProp(&cube, props[1], ffmFilter);
  EXPECT_EQ(GetOrdProp(&cube, props[1]), ffmNone) << "writing does nothing";
  EXPECT_FALSE(IsStoredProp(&cube, props[1]));
  EXPECT_EQ(lines, std::vector<std::string>{props[1]->Name + "=Waiter//"});
}

TEST(OlapCubeSQL, DialectDocuments) {
  struct Case {
    const char* text;
    bool xml;
  } detect[] = {
      {"\r\n  <Query><SQL>select 1</SQL></Query>", true},
      {"<?XML version=\"1.0\"?>", true},
      {"select * from sales", false},
      {"", false},
      {"  \t", false},
  };
  for (const Case& c : detect) EXPECT_EQ(IsXMLSQLText(c.text), c.xml) << c.text;

  const std::string doc =
      "<query><SQL>first any</SQL><SQL dialect=\"2\">for two</SQL><SQL dialect=\"0\">last any</SQL></query>";
  EXPECT_EQ(ReadSQLFromXMLForDialect(doc, 2), "for two");
  EXPECT_EQ(ReadSQLFromXMLForDialect(doc, 5), "last any");
  EXPECT_EQ(ReadSQLFromXMLForDialect(doc, 0), "first any");
  EXPECT_EQ(ReadSQLFromXML(doc, 0), "first any") << "no configuration";
  EXPECT_EQ(ReadSQLFromXMLForDialect("<query><SQL dialect=\"3\">x</SQL></query>", 5), "");
  EXPECT_EQ(ReadSQLFromXMLForDialect("<query/>", 0), "");
  // Declared UTF-8 is converted; bytes that are not UTF-8 are refused.
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><query><SQL>select 'caf\xC3\xA9'</SQL></query>";
  EXPECT_EQ(ReadSQLFromXMLForDialect(utf8, 0).size(), std::string("select 'caf?'").size());
  const std::string broken = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><query><SQL>\xC3(</SQL></query>";
  EXPECT_THROW(ReadSQLFromXMLForDialect(broken, 0), Exception);
  const std::string plain = "<query><SQL>\xE9</SQL></query>";
  EXPECT_EQ(ReadSQLFromXMLForDialect(plain, 0), "\xE9") << "taken unchanged without the declaration";
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST(CubeStructText, ChecksumAndCleaning) {
  const std::pair<std::string, uint32_t> sums[] = {
      {"", 0},
      {"abc", 1660969569u},
      {"ab", 0x6261},
      {"abcd", 0x64636261u},
      {"abcde", 0x64636261u + 0x65000000u},
      {std::string(8, '\xFF'), 0xFFFEFFFEu},  // each sum wraps at 16 bits
  };
  for (const auto& [text, sum] : sums) EXPECT_EQ(CubeStructChecksum(text), sum) << text;
  EXPECT_NO_THROW(CubeStructChecksum(std::string(65535, 'x')));
  EXPECT_THROW(CubeStructChecksum(std::string(65536, 'x')), ERangeError);
  EXPECT_EQ(CleanCubeCaption("A#1.B"), "A1B");
  EXPECT_EQ(CleanCubeFileName("a:b/c?"), "abc");
  EXPECT_EQ(CleanCubeFileName("\"x*<y>|z\\"), "xyz");
}

}  // namespace
}  // namespace vq::test
