#include "print/pddb.h"

#include <gtest/gtest.h>

#include <fstream>

#include "rtl/streams.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

using VT = TPDVarType;

VarType Frac(double x) { return VarFromFloat(x); }

// Name, Price, Category, Dish (a reference to collection 5), Qty.
std::unique_ptr<TPDDataSet> Menu(std::initializer_list<std::tuple<const char*, double, const char*, int>> rows) {
  auto d = std::make_unique<TPDDataSet>();
  d->SetName("Menu");
  d->FieldDefs()->AddField(VT::vtString, "Name");
  d->FieldDefs()->AddField(VT::vtFrac, "Price");
  d->FieldDefs()->AddField(VT::vtString, "Category");
  d->FieldDefs()->AddField(VT::vtInteger, "Dish", "Dish item", 5);
  d->FieldDefs()->AddField(VT::vtInteger, "Qty");
  d->SetRawRecCount(static_cast<int32_t>(rows.size()));
  int pos = 0;
  for (auto [name, price, cat, dish] : rows) {
    d->SetValueAt(pos, 0, VarFromStr(name));
    d->SetValueAt(pos, 1, Frac(price));
    d->SetValueAt(pos, 2, VarFromStr(cat));
    d->SetValueAt(pos, 3, VarFromInt(dish));
    d->SetValueAt(pos, 4, VarFromInt(1));
    ++pos;
  }
  return d;
}

std::vector<std::string> Column(const TPDDataSet& d, int field) {
  std::vector<std::string> out;
  for (int p = 0; p < d.GetRecCount(); ++p) out.push_back(VarToText(d.GetValueAt(p, field)));
  return out;
}

using Texts = std::vector<std::string>;

TEST(PDDataSet, NewRowsHoldTypedEmptyValues) {
  auto d = Menu({});
  d->SetRawRecCount(2);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(d->RawValue(r, 0).Type, VT::vtString);
    EXPECT_EQ(d->RawValue(r, 4).Type, VT::vtInteger);
    EXPECT_EQ(d->RawValue(r, 4).Value, 0);
  }
  d->Sort("Name DESC", false);
  d->SetValueAt(0, 0, VarFromStr("b"));
  d->Sort("Name DESC", false);
  ASSERT_EQ(d->ViewRow(0), 0);
  d->ApplyFilter({}, nullptr, "Name=b");
  EXPECT_EQ(d->GetRecCount(), 1);
  d->SetRawRecCount(2);  // same count: the view stays
  EXPECT_EQ(d->GetRecCount(), 1);
}

// Growing a table adds positions to an unsorted view; a sorted or filtered
// view starts again from the stored order.
TEST(PDDataSet, GrowingResetsTheViewToTheStoredOrder) {
  for (const char* step : {"none", "sort", "filter"}) {
    SCOPED_TRACE(step);
    auto d = Menu({{"c", 1, "", 0}, {"a", 2, "", 0}, {"b", 3, "", 0}});
    if (std::string(step) == "sort") d->Sort("Name", false);
    if (std::string(step) == "filter") d->ApplyFilter({}, nullptr, "Name=b");
    d->SetRawRecCount(5);
    ASSERT_EQ(d->GetRecCount(), 5);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(d->ViewRow(p), p);
    EXPECT_EQ(VarToText(d->GetValueAt(0, 0)), "c");
  }
}

TEST(PDDataSet, CellAccessOutsideTheTable) {
  auto d = Menu({{"Tea", 2, "Drinks", 7}});
  EXPECT_EQ(VarToText(d->GetValueAt(0, -1)), "Error!");
  EXPECT_EQ(VarToText(d->GetValueAt(5, 0)), "Error!");
  EXPECT_EQ(d->GetValueAt(0, -2).Value, 0);
  EXPECT_EQ(d->FormattedValue(-1, ""), "Error!");
  EXPECT_EQ(d->FormattedValue(1, "0.000"), "2.000");
  EXPECT_EQ(d->GetValueByName("Nothing").Type, VT::vtNone);
  d->SetValueByName("Nothing", VarFromInt(1));
  EXPECT_EQ(d->GetValueByName("dish item").Value, 7);  // by caption
  auto empty = Menu({});
  EXPECT_EQ(VarToText(empty->GetValueAt(0, 0)), "");
  EXPECT_EQ(empty->GetValue(0).Type, VT::vtNone);
  empty->Append();
  EXPECT_EQ(empty->GetRecCount(), 1);
  EXPECT_EQ(empty->RecNo(), 0);
}

TEST(PDDataSet, FilterTexts) {
  ReferenceNameHook.Set([](int64_t ident, int32_t col) -> std::optional<std::string> {
    if (col != 5) return std::nullopt;
    return ident == 7 ? "Green tea" : "Dish " + std::to_string(ident);
  });
  struct Case {
    const char* filter;
    Texts names;
  } cases[] = {
      {"Price>=10;Name<>Tea", {"Steak", "Cake"}},
      {"Price=>10;Name<>Tea", {"Steak", "Cake"}},
      {"Price<=2", {"Tea"}},
      {"Price=<2", {"Tea"}},
      {"price > 10", {"Steak"}},
      {"Unknown=1;Category=Food", {"Steak", "Cake"}},
      {"Dish=Green tea", {"Tea"}},  // a reference field by its text
      {"Dish=8", {"Steak"}},        // and by its ident
      {"Name=", {}},                // compares with null
      {"", {"Tea", "Steak", "Cake"}},
      {"no operator", {"Tea", "Steak", "Cake"}},
  };
  for (const Case& c : cases) {
    auto d = Menu({{"Tea", 2, "Drinks", 7}, {"Steak", 25.5, "Food", 8}, {"Cake", 10, "Food", 9}});
    d->Open();
    d->ApplyFilter({}, nullptr, c.filter);
    EXPECT_EQ(Column(*d, 0), c.names) << c.filter;
  }
  TPDDataSet dated;
  dated.FieldDefs()->AddField(VT::vtDateTime, "When");
  dated.SetRawRecCount(1);
  EXPECT_THROW(dated.ApplyFilter({}, nullptr, "When=20231301"), EConvertError);  // no 13th month
}

TEST(PDDataSet, FilterThroughTheEvaluator) {
  auto d = Menu({{"Tea", 2, "Drinks", 7}, {"Steak", 25.5, "Food", 8}, {"Cake", 10, "Food", 9}});
  std::vector<std::string> seen;
  auto evaluator = [&](TPDDataSet& ds, const std::string& cond) {
    seen.push_back(cond + ":" + VarToText(ds.GetValue(0)));
    if (cond == "IsFood") return VarFromBool(VarToText(ds.GetValue(2)) == "Food");
    return VarFromStr("TRUE");
  };
  d->ApplyFilter({"IsFood", "", "Always"}, evaluator, "Price<20");
  EXPECT_EQ(Column(*d, 0), (Texts{"Cake"}));
  EXPECT_EQ(seen, (Texts{"IsFood:Tea", "IsFood:Steak", "Always:Steak", "IsFood:Cake", "Always:Cake"}));
  TPDVDataSet v("Virtual[3]");
  v.ApplyFilter({"IsFood"}, evaluator, "x=1");
  EXPECT_EQ(v.GetRecCount(), 3);
}

TEST(PDDataSet, SortKeys) {
  struct Case {
    const char* keys;
    Texts order;  // Name + stored row
  } cases[] = {
      {"Name;Price DESC", {"a1", "a0", "a3", "b2"}},
      {"Name", {"a0", "a1", "a3", "b2"}},
      {"Price DESC", {"a1", "b2", "a0", "a3"}},
      {"Nothing DESC;Price", {"a0", "a3", "b2", "a1"}},  // the unknown key and its DESC are dropped
      {"name desc;price desc", {"b2", "a1", "a0", "a3"}},
      {";", {"a0", "a1", "b2", "a3"}},
      {"", {"a0", "a1", "b2", "a3"}},
  };
  for (const Case& c : cases) {
    auto d = Menu({{"a", 1, "", 0}, {"a", 3, "", 0}, {"b", 2, "", 0}, {"a", 1, "", 0}});
    d->Sort(c.keys, false);
    Texts got;
    for (int p = 0; p < d->GetRecCount(); ++p)
      got.push_back(VarToText(d->GetValueAt(p, 0)) + std::to_string(d->ViewRow(p)));
    EXPECT_EQ(got, c.order) << c.keys;
  }
  TPDDataSet single;
  single.FieldDefs()->AddField(VT::vtInteger, "N");
  single.SetRawRecCount(3);
  for (int i = 0; i < 3; ++i) single.SetValueAt(i, 0, VarFromInt(3 - i));
  single.Sort("N", false);
  EXPECT_EQ(Column(single, 0), (Texts{"1", "2", "3"}));
}

TEST(PDDataSet, GroupNeedsStoredOrder) {
  auto d = Menu({{"x", 1.5, "B", 1}, {"y", 2, "A", 2}, {"z", 2.5, "B", 3}});
  d->Sort("Category", false);
  try {
    d->Group("Category");
    FAIL() << "grouping a reordered view must fail";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.Message()), "Dataset \"Menu\"");
  }
  auto p = Menu({{"x", 1.5, "B", 1}, {"y", 2, "A", 2}, {"z", 2.5, "B", 3}});
  p->Sort("Category", true);
  p->Group("Category");
  EXPECT_EQ(Column(*p, 2), (Texts{"A", "B"}));
  EXPECT_EQ(Column(*p, 1), (Texts{"2.00", "4.00"}));
  EXPECT_EQ(Column(*p, 0), (Texts{"y", "x,z"}));
  EXPECT_EQ(p->RawRecCount(), 3);
}

TEST(PDDataSet, GroupTotals) {
  auto d =
      Menu({{"a", 1.5, "Food", 1}, {"b", 2, "Food", 2}, {"b", 2.5, "Food", 3}, {"a", 4, "Tea", 4}, {"a", 1, "Tea", 5}});
  d->FieldDefs()->GetFieldDef(4)->Visible = false;
  d->Group("Category");
  ASSERT_EQ(d->GetRecCount(), 2);
  EXPECT_EQ(d->GetValueAt(0, 1).Value, 6000000);
  EXPECT_EQ(VarToText(d->GetValueAt(0, 0)), "a,b,b");
  EXPECT_EQ(VarToText(d->GetValueAt(1, 0)), "a");
  EXPECT_EQ(d->RawValue(0, 3).Value, 1);  // a reference field keeps the first
  EXPECT_EQ(d->RawValue(0, 4).Value, 1);  // an invisible column is not totalled
}

TEST(PDDataSet, VirtualDataSets) {
  struct Case {
    const char* name;
    int rows;
  } cases[] = {{"Virtual[3]", 3}, {"Virtual[x]", 1}, {"Rows[12]", 12}, {"Virtual", 1}};
  for (const Case& c : cases) {
    TPDVDataSet v(c.name);
    EXPECT_EQ(v.RawRecCount(), c.rows) << c.name;
    EXPECT_EQ(v.SystemName(), "Virtual");
    EXPECT_TRUE(v.MatchesName("Anything[2]"));
    EXPECT_TRUE(v.MadeByLayout);
  }
}

TEST(PDDataSet, IdentFieldsCopiesAndAppends) {
  auto d = Menu({{"Tea", 2, "Drinks", 7}, {"Steak", 25.5, "Food", 8}});
  d->AddIdentFields();
  ASSERT_EQ(d->GetFieldCount(), 6);
  EXPECT_EQ(d->FieldDefs()->GetFieldDef(5)->FieldName(), "Dish_Ident");
  EXPECT_EQ(Column(*d, 5), (Texts{"5=7", "5=8"}));

  d->Sort("Price DESC", false);
  TPDDataSet view;
  view.AssignView(*d);
  EXPECT_EQ(Column(view, 0), (Texts{"Steak", "Tea"}));
  EXPECT_EQ(view.ViewRow(0), 0);
  TPDDataSet copy;
  copy.Assign(d.get());
  EXPECT_EQ(copy.RawRecCount(), 2);
  EXPECT_EQ(VarToText(copy.RawValue(0, 0)), "Tea");

  TPDDataSet other;
  other.FieldDefs()->AddField(VT::vtString, "NAME");
  other.FieldDefs()->AddField(VT::vtString, "Extra");
  other.SetRawRecCount(1);
  other.SetValueAt(0, 0, VarFromStr("Soup"));
  copy.AppendFrom(other);
  ASSERT_EQ(copy.RawRecCount(), 3);
  EXPECT_EQ(VarToText(copy.RawValue(2, 0)), "Soup");
  EXPECT_EQ(copy.RawValue(2, 1).Type, VT::vtFrac);  // typed empty
}

TEST(PDDataSet, ParseConditionForms) {
  auto d = Menu({});
  struct Case {
    const char* text;
    int field;
    uint8_t op;
    VT type;
  } cases[] = {
      {"Price>=10", 1, opGreaterEq, VT::vtFrac},  {"Price=>10", 1, opGreaterEq, VT::vtFrac},
      {"Qty=<3", 4, opLessEq, VT::vtInteger},     {"Name<>Tea", 0, opNotEqual, VT::vtString},
      {" Name = Tea ", 0, opEqual, VT::vtString}, {"Qty>", 4, opEqual, VT::vtNone},
      {"Who<1", -1, opLess, VT::vtString},
  };
  for (const Case& c : cases) {
    auto cond = d->ParseCondition(c.text);
    ASSERT_TRUE(cond) << c.text;
    EXPECT_EQ(cond->Field, c.field) << c.text;
    EXPECT_EQ(cond->Op, c.op) << c.text;
    EXPECT_EQ(cond->Constant.Type, c.type) << c.text;
  }
  EXPECT_FALSE(d->ParseCondition("Name"));
}

// --- data sources

class SubDataSet : public TPDDataSet {
  VQ_OBJECT(SubDataSet, TPDDataSet)
 public:
  SubDataSet() = default;
};
VQ_BEGIN_CLASS(SubDataSet)
VQ_END_CLASS

std::unique_ptr<TPDDataSource> Source() {
  auto s = std::make_unique<TPDDataSource>();
  s->AddDataSet(Menu({{"Tea", 2, "Drinks", 7}, {"Steak", 25.5, "Food", 8}}).release());
  auto* orders = new TPDDataSet;
  orders->SetName("Orders");
  orders->Caption = "Bills";
  orders->FieldDefs()->AddField(VT::vtInteger, "Id");
  orders->SetRawRecCount(1);
  s->AddDataSet(orders);
  s->AddDataSet(new TPDVDataSet("Virtual[2]"));
  s->Links()->AddLink(TMasterTable{"Orders"}, TMasterField{"Id"}, TChildTable{"Menu"}, TChildField{"Dish"});
  s->Links()->AddLink(TMasterTable{"Orders"}, TMasterField{"Id"}, TChildTable{"Gone"}, TChildField{"Id"});
  return s;
}

TEST(PDDataSource, FindsDataSetsByTheirNames) {
  auto s = Source();
  EXPECT_EQ(s->FindDataSet("menu", true), s->GetDataSet(0));
  EXPECT_EQ(s->FindDataSet("Bills", true), s->GetDataSet(1));
  EXPECT_EQ(s->FindDataSet("Virtual", true), s->GetDataSet(2));
  EXPECT_EQ(s->FindDataSet("Any[5]", true), s->GetDataSet(2));
  EXPECT_EQ(s->DataSetByName("Nothing"), nullptr);
  try {
    s->FindDataSet("Nothing", true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.Message()), "Unknown dataset \"Nothing\"");
  }
  EXPECT_EQ(s->IndexOfDataSet(s->GetDataSet(1)), 1);
  EXPECT_EQ(s->FindDataSet("menu", true)->SystemName(), "Menu");
  EXPECT_EQ(s->FindDataSet("Orders", true), s->GetDataSet(1));
}

TEST(PDDataSource, Links) {
  auto s = Source();
  EXPECT_EQ(s->Links()->FindLink("menu", "ORDERS"), s->Links()->Link(0));
  EXPECT_EQ(s->Links()->FindLink("Orders", "Menu"), s->Links()->Link(0));
  EXPECT_EQ(s->Links()->FindLink("Menu", "Menu"), nullptr);
  s->Links()->AddLink(TMasterTable{"Menu"}, TMasterField{"Dish"}, TChildTable{"Orders"}, TChildField{"Id"});
  s->Links()->RemoveInvalid(*s);
  ASSERT_EQ(s->Links()->Count(), 2);
  EXPECT_EQ(s->Links()->Link(1)->MasterTable, "Menu");
}

TEST(PDDataSource, StoredFormRoundTrips) {
  ReferenceNameHook.Set(
      [](int64_t ident, int32_t) -> std::optional<std::string> { return "Item " + std::to_string(ident); });
  for (int version : {1, 2}) {
    auto s = Source();
    s->Prepare();
    const std::string stored = s->SaveToString(version);
    ASSERT_EQ(static_cast<uint8_t>(stored[0]), 0xFF);
    EXPECT_EQ(stored.substr(3, 14), std::string("TPDDataSource\0", 14));
    TPDDataSource t;
    t.LoadFromString(stored, version);
    ASSERT_EQ(t.GetDataSetCount(), 3);
    const TPDDataSet* menu = t.GetDataSet(0);
    EXPECT_EQ(menu->SystemName(), "Menu");
    EXPECT_EQ(menu->RawRecCount(), 2);
    EXPECT_EQ(VarToText(menu->RawValue(1, 0)), "Steak");
    EXPECT_EQ(menu->RawValue(1, 1).Value, 25500000);
    EXPECT_EQ(menu->FieldDefs()->GetFieldDef(3)->RefColNum, 5);
    // Captions are stored only when the program asks for them.
    EXPECT_EQ(menu->FieldDefs()->GetFieldDef(3)->Caption, "Dish");
    EXPECT_TRUE(t.GetDataSet(2)->IsVirtual());
    EXPECT_EQ(t.GetDataSet(2)->RawRecCount(), 2);
    EXPECT_EQ(t.Links()->Count(), 2);
    // Version 2 carries the reference texts that were computed before saving.
    ReferenceNameHook.Set([](int64_t, int32_t) -> std::optional<std::string> { return "changed"; });
    t.Prepare();
    EXPECT_EQ(VarToText(t.GetDataSet(0)->GetValueAt(0, 3)), version == 2 ? "Item 7" : "changed");
    EXPECT_EQ(t.SaveToString(version), stored) << "save, load and save again give the same bytes";
    ReferenceNameHook.Set(
        [](int64_t ident, int32_t) -> std::optional<std::string> { return "Item " + std::to_string(ident); });
  }
}

TEST(PDDataSource, CaptionsAreStoredOnRequest) {
  StoreCaptions() = true;
  TPDDataSource t;
  t.LoadFromString(Source()->SaveToString());
  EXPECT_EQ(t.GetDataSet(0)->FieldDefs()->GetFieldDef(3)->Caption, "Dish item");
  EXPECT_EQ(t.GetDataSet(1)->Caption, "Bills");
  StoreCaptions() = false;
}

TEST(PDDataSource, StoredClassNamesMakeOnlyDataSets) {
  auto s = std::make_unique<TPDDataSource>();
  auto* sub = new SubDataSet;
  sub->SetName("Sub");
  s->AddDataSet(sub);
  std::string stored = s->SaveToString();
  TPDDataSource t;
  t.LoadFromString(stored);
  ASSERT_EQ(t.GetDataSetCount(), 1);
  EXPECT_EQ(t.GetDataSet(0)->ClassType(), TPDDataSet::StaticClass());  // stored as "TPDDataSet"

  RegisterClass(SubDataSet::StaticClass());
  for (const char* cls : {"SubDataSet", "TPDDataSource", "TNoSuchClass"}) {
    TPDCont cont;
    cont.SetObjClass(cls);
    const TClass expected = std::string(cls) == "SubDataSet" ? SubDataSet::StaticClass() : TPDDataSet::StaticClass();
    EXPECT_EQ(cont.GetDataSet()->ClassType(), expected) << cls;
  }
  UnRegisterClass(SubDataSet::StaticClass());
}

TEST(PDDataSource, BadStreamsAreRefused) {
  const std::string good = Source()->SaveToString();
  EXPECT_THROW(TPDDataSource().LoadFromString("garbage"), Exception);
  EXPECT_THROW(TPDDataSource().LoadFromString(good.substr(0, good.size() / 2)), Exception);
  // A record count far beyond the stored cells: refused before anything is allocated.
  const size_t at = good.find("RawRecCount");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(good.substr(at + 11, 2), std::string("\x02\x02", 2));  // a one-byte integer, 2
  const std::string patched = good.substr(0, at + 11) + std::string("\x04\xFF\xFF\xFF\x7F", 5) + good.substr(at + 13);
  EXPECT_THROW(TPDDataSource().LoadFromString(patched), EReadError);
}

TEST(PDDataSource, PrepareLoadsTheDefinitionFileOnce) {
  test::TTempFolder dir("print");
  const std::string file = dir.File("menu.pdsrc");
  { std::ofstream(file, std::ios::binary) << Source()->SaveToString(); }
  TPDDataSource s;
  s.DefinitionFile = file;
  s.Prepare();
  ASSERT_EQ(s.GetDataSetCount(), 3);
  s.GetDataSet(0)->SetName("Touched");
  s.Prepare();
  EXPECT_EQ(s.GetDataSet(0)->Name(), "Touched");  // not loaded again
  s.LoadFromString(Source()->SaveToString());     // unprepares
  EXPECT_FALSE(s.Prepared());
  s.Prepare();
  EXPECT_EQ(s.GetDataSet(0)->Name(), "Menu");
  s.DefinitionFile = dir.File("missing.pdsrc");
  s.Unprepare();
  EXPECT_THROW(s.Prepare(), Exception);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// A print module sees the run's data only through the interfaces it asks
// the data source for.
TEST(PDDataSourceInterfaces, AModuleReadsAndFillsTheDataSetsThroughThem) {
  auto s = Source();
  IPtr<IPDDataSource> source;
  ASSERT_TRUE(Supports(static_cast<TObject*>(s.get()), source));
  IPtr<IPDObjectHolder> holder;
  ASSERT_TRUE(Supports(static_cast<TObject*>(s.get()), holder));
  EXPECT_EQ(holder->GetHeldObject(), s.get());
  EXPECT_EQ(source->_AddRef(), -1);
  EXPECT_EQ(source->_Release(), -1);

  ASSERT_EQ(source->GetDataSetCountIntf(), 3);
  IPDDataSet* orders = source->GetDataSetNamed("Bills");  // a caption finds it as layouts do
  ASSERT_NE(orders, nullptr);
  EXPECT_STREQ(orders->GetDataSetName(), "Orders");
  EXPECT_EQ(source->GetDataSetAt(1), orders);

  IPDDataSet* menu = source->GetDataSetAt(0);
  IPDFieldDefs* fields = menu->GetFieldDefsIntf();
  ASSERT_EQ(fields->GetFieldDefCount(), 5);
  EXPECT_EQ(fields->GetFieldIndex("dish"), 3);
  EXPECT_EQ(fields->GetFieldIndex("Nothing"), -1);
  IPDFieldDef* dish = fields->GetFieldDefAt(3);
  EXPECT_STREQ(dish->GetFieldNameText(), "Dish");
  EXPECT_EQ(dish->GetValueType(), static_cast<uint8_t>(VT::vtInteger));
  EXPECT_EQ(dish->GetRefCollectionNumber(), 5);

  ASSERT_EQ(menu->GetRecordCount(), 2);
  EXPECT_EQ(menu->GetTextByName(1, "Name"), "Steak");
  EXPECT_EQ(menu->GetTextAt(1, 1), "25.50");
  EXPECT_EQ(menu->GetInt64ByName(0, "Qty"), 1);
  menu->SetInt64ByName(0, "Qty", 3);
  menu->SetTextAt(1, 0, "Rib eye");
  menu->SetTextByName(0, "Category", "Hot drinks");
  menu->SetInt64At(1, 4, 2);
  EXPECT_EQ(VarToText(s->GetDataSet(0)->GetValueAt(0, 4)), "3");
  EXPECT_EQ(VarToText(s->GetDataSet(0)->GetValueAt(1, 0)), "Rib eye");
  EXPECT_EQ(VarToText(s->GetDataSet(0)->GetValueAt(0, 2)), "Hot drinks");
  EXPECT_EQ(menu->GetInt64At(1, 4), 2);

  // An unknown column reads as the failed look-up's text and stores nothing;
  // a text that is no number is refused as one.
  menu->SetTextByName(0, "Nothing", "x");
  EXPECT_EQ(menu->GetTextByName(0, "Nothing"), "Error!");
  EXPECT_THROW(menu->GetInt64ByName(0, "Name"), EConvertError);
}

TEST(PDDataSourceInterfaces, EmptySlotsAndUnknownNames) {
  auto s = Source();
  s->DataSets()->Add();  // a slot without a dataset
  IPDDataSource* source = s.get();
  EXPECT_EQ(source->GetDataSetCountIntf(), 4);
  EXPECT_EQ(source->GetDataSetAt(3), nullptr);
  EXPECT_THROW(source->GetDataSetAt(4), EListError);
  try {
    source->GetDataSetNamed("Nothing");
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(std::string(e.Message()), "List index out of bounds (-1)");
  }
  // A dataset asked for an interface it does not implement gives none.
  void* out = nullptr;
  EXPECT_EQ(s->GetDataSet(0)->QueryInterface(IPDDataSource::IID, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace vq
