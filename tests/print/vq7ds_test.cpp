#include "print/data/vq7ds.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "check/checkitem.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "print/pdmain.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

using VT = TPDVarType;

// "Lines": one row per check item with its Sifr.
class TTestLines : public Tvq7PDDataSet {
 public:
  TTestLines() { ItemClass = TCheckItem::StaticClass(); }
  std::string GetDefaultName() const override { return "Lines"; }
  void DefineFields() override {
    FieldDefs()->AddField(VT::vtInteger, "Sifr");
    FieldDefs()->AddField(VT::vtFrac, "Price");
  }
  bool FillRecord(TObject* item) override {
    auto* line = static_cast<TCheckItem*>(item);
    if (line->Tag == -1) throw std::runtime_error("bad line");
    SetValue(CheckFieldIndex(0, "Sifr"), VarFromInt(line->Sifr));
    SetValue(CheckFieldIndex(1, "Price"), VarFromFrac(int64_t{line->Tag} * 10000));
    return true;
  }
  std::string GetSortFields() const override { return sort; }
  std::string sort;
};

// "Counts": one row per distinct Sifr, merged by it.
class TTestCounts : public Tvq7PDDataSet {
 public:
  TTestCounts() { ItemClass = TCheckItem::StaticClass(); }
  std::string GetDefaultName() const override { return "Counts"; }
  void DefineFields() override {
    FieldDefs()->AddField(VT::vtInteger, "Sifr");
    FieldDefs()->AddField(VT::vtInteger, "Count");
  }
  bool FillRecord(TObject* item) override {
    const int32_t sifr = static_cast<TCheckItem*>(item)->Sifr;
    if (!Locate(0, sifr)) SetValue(0, VarFromInt(sifr));
    AddToValue(1, VarFromInt(1));
    return true;
  }
  void FillSample() override { sampleRate = SampleRate(); }
  int32_t sampleRate = 0;
};

struct Source {
  Tvq7PDDataSource source;
  TTestLines* lines;
  TTestCounts* counts;
  TCheckItemList list;
  Source() {
    source.DefineDataSets();
    lines = source.Add<TTestLines>();
    counts = source.Add<TTestCounts>();
  }
  // n items with Sifr i % 3 and Tag i.
  void Items(int n) {
    for (int i = 0; i < n; ++i) {
      auto* item = new TCheckItem;
      item->Sifr = i % 3;
      item->Tag = i;
      list.Add(item);
    }
  }
};

TEST(PrintData, FillWritesRowsMergesAndTrims) {
  Source s;
  s.Items(230);  // beyond the first 100 rows and two more steps of 50
  s.source.Fill(&s.list);
  EXPECT_EQ(s.source.FillDepth(), 0);
  EXPECT_EQ(s.lines->FilledCount, 230);
  EXPECT_EQ(s.lines->RawRecCount(), 230);
  EXPECT_EQ(VarToInt64(s.lines->GetValueAt(229, 0)), 229 % 3);
  // Merged rows leave the count where it was.
  ASSERT_EQ(s.counts->RawRecCount(), 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(VarToInt64(s.counts->GetValueAt(r, 0)), r);
    EXPECT_EQ(VarToInt64(s.counts->GetValueAt(r, 1)), r == 0 ? 77 : 77 - (r == 2));
  }
  // "System" has its one row even when nothing else was offered to it.
  TPDDataSet* system = s.source.DataSetByName("System");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->RawRecCount(), 1);
}

TEST(PrintData, FiltersNamesAndOneRowSources) {
  Source s;
  s.Items(10);
  s.source.Fill(&s.list, [](TObject* o) { return static_cast<TCheckItem*>(o)->Sifr == 1; });
  EXPECT_EQ(s.lines->RawRecCount(), 3);
  // The filter ends with its fill.
  s.source.BeginFill();
  s.source.AddObject(s.list.Items(0), "Lines");
  s.source.AddObject(s.list.Items(1), "Nowhere");  // nothing, no error
  s.source.EndFill(false);
  EXPECT_EQ(s.lines->RawRecCount(), 4);
  Source one;
  one.Items(5);
  one.source.OneRowOnly = true;
  one.source.Fill(&one.list);
  EXPECT_EQ(one.lines->RawRecCount(), 0);
  EXPECT_EQ(one.source.DataSetByName("System")->RawRecCount(), 1);
}

TEST(PrintData, NestedFillsTrimOnceAndFailuresCloseTheBracket) {
  Source s;
  s.Items(5);
  s.source.BeginFill();
  s.source.Fill(&s.list);
  EXPECT_GT(s.lines->RawRecCount(), 5);  // still open: the outer fill trims
  EXPECT_EQ(s.source.FillDepth(), 1);
  s.source.EndFill(false);
  EXPECT_EQ(s.lines->RawRecCount(), 5);

  Source f;
  f.Items(6);
  static_cast<TCheckItem*>(f.list.Items(4))->Tag = -1;
  bool outerFilter = false;
  f.source.BeginFill();
  EXPECT_THROW(f.source.Fill(&f.list, [&](TObject*) { return outerFilter = true; }), std::runtime_error);
  EXPECT_EQ(f.source.FillDepth(), 1);
  EXPECT_EQ(f.source.FindOnStack(TCheckItemList::StaticClass()), nullptr);
  f.source.EndFill(false);
  // The rows before the failure stay.
  EXPECT_EQ(f.lines->RawRecCount(), 4);
  EXPECT_TRUE(f.source.PassesFilter(f.lines, f.list.Items(0)));
}

TEST(PrintData, SortFieldsApplyWhenTheFillEnds) {
  Source s;
  s.lines->sort = "Sifr DESC";
  s.Items(5);
  s.source.Fill(&s.list);
  std::vector<int64_t> sifr;
  for (int p = 0; p < s.lines->GetRecCount(); ++p) sifr.push_back(VarToInt64(s.lines->GetValueAt(p, 0)));
  EXPECT_EQ(sifr, (std::vector<int64_t>{2, 1, 1, 0, 0}));
}

TEST(PrintData, FieldChecksAndValueHelpers) {
  Source s;
  s.Items(4);
  s.source.Fill(&s.list);
  EXPECT_EQ(s.lines->CheckFieldIndex(1, "price"), 1);
  for (auto [index, name] : {std::pair{1, "Sifr"}, std::pair{7, "Price"}, std::pair{-1, "Sifr"}}) {
    try {
      s.lines->CheckFieldIndex(index, name);
      ADD_FAILURE() << name;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(std::string(e.what()).rfind(
                    std::string("Illegal field name ") + name + " or index " + std::to_string(index) + " in Lines", 0),
                0u)
          << e.what();
    }
  }
  // A field renamed after a check passed is caught at its next check.
  EXPECT_EQ(s.lines->CheckFieldIndex(0, "Sifr"), 0);
  s.lines->FieldDefs()->GetFieldDef(0)->SetFieldName("Code");
  EXPECT_THROW(s.lines->CheckFieldIndex(0, "Sifr"), EAssertionFailed);
  s.lines->FieldDefs()->GetFieldDef(0)->SetFieldName("Sifr");
  EXPECT_TRUE(s.lines->Locate(0, 2));
  EXPECT_EQ(s.lines->RecNo(), 2);
  EXPECT_FALSE(s.lines->Locate(0, 9));
  EXPECT_TRUE(s.lines->HasValue(0, 1));
  EXPECT_FALSE(s.lines->HasValue(0, 5));
  // Counts holds (0, 2), (1, 1), (2, 1); extra values beyond the fields do not count.
  EXPECT_TRUE(s.counts->LocateValues({0, 1}, {2, 1, 99}));
  EXPECT_EQ(s.counts->RecNo(), 2);
  EXPECT_FALSE(s.counts->LocateValues({0, 1}, {1, 2}));
  EXPECT_TRUE(s.counts->LocateValues({1}, {2}));
  EXPECT_EQ(s.counts->RecNo(), 0);
  // Prices 0, 0.01, 0.02, 0.03: 6 cents.
  EXPECT_EQ(s.counts->SumColumn("Lines", "Price"), 6);
  EXPECT_EQ(s.counts->SumColumn("Lines", "Nothing"), 0);
  EXPECT_EQ(s.counts->SumColumn("Nowhere", "Price"), 0);
}

TEST(PrintData, AddToValueAndMoney) {
  struct Case {
    VarType start, added, result;
  };
  const Case cases[] = {
      {NullVar(), VarFromInt(5), VarFromInt(5)},
      {VarFromInt(5), VarFromInt(2), VarFromInt(7)},
      {VarFromInt(5), VarFromFrac(500000), VarFromFrac(5500000)},
      {VarFromFrac(1500000), VarFromInt(1), VarFromFrac(2500000)},
      {VarFromStr("x"), VarFromInt(1), VarFromStr("x")},
  };
  for (const Case& c : cases) {
    Tvq7PDDataSet ds;
    ds.FieldDefs()->AddField(VT::vtNone, "V");
    ds.SetRawRecCount(1);
    ds.SetValueAt(0, 0, c.start);
    ds.AddToValue(0, c.added);
    EXPECT_TRUE(VarEquals(ds.GetValue(0), c.result)) << VarToText(c.start) << " + " << VarToText(c.added);
    EXPECT_EQ(ds.GetValue(0).Type, c.result.Type) << VarToText(c.start) << " + " << VarToText(c.added);
  }
  EXPECT_EQ(Tvq7PDDataSet::FracToMoney(VarFromFrac(1009999)), 100);
  EXPECT_EQ(Tvq7PDDataSet::FracToMoney(VarFromFrac(-1009999)), -100);
  EXPECT_EQ(Tvq7PDDataSet::FracToMoney(VarFromInt(3)), 300);
  EXPECT_THROW(Tvq7PDDataSet::FracToMoney(VarFromFrac(INT64_MAX / 10)), Exception);
}

TEST(PrintData, SampleRateOnlyWhileMakingSamples) {
  Source s;
  EXPECT_THROW(s.counts->SampleRate(), EAssertionFailed);
  s.source.MakeSampleData();
  EXPECT_EQ(s.counts->sampleRate, 10000);
  EXPECT_FALSE(s.source.SampleMode());
  s.counts->sampleRate = 0;
  s.source.FillSampleOf("Nowhere");
  EXPECT_THROW(s.source.FillSampleOf("Counts"), EAssertionFailed);
}

TEST(PrintData, SourcesKeepOneDatasetPerNameAndSystemFields) {
  Source s;
  EXPECT_EQ(s.source.Add<TTestLines>(), s.lines);
  int lines = 0;
  for (int i = 0; i < s.source.GetDataSetCount(); ++i) lines += s.source.GetDataSet(i)->Name() == "Lines";
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(s.lines->DataSource, &s.source);
  auto* system = dynamic_cast<TSystemInfoDataSet*>(s.source.DataSetByName("System"));
  ASSERT_NE(system, nullptr);
  EXPECT_TRUE(system->OneRowDataset);
  EXPECT_EQ(system->SystemName(), "System");
  const char* names[] = {"Waiter", "Station", "CashGroup", "Restaurant", "Printer", "WhenLayoutGenerated"};
  const int32_t refs[] = {63, 71, 94, 137, 70, 0};
  ASSERT_EQ(system->GetFieldCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(system->FieldDefs()->GetFieldDef(i)->FieldName(), names[i]);
    EXPECT_EQ(system->FieldDefs()->GetFieldDef(i)->RefColNum, refs[i]);
  }
  EXPECT_EQ(system->FieldDefs()->GetFieldDef(2)->Caption, "Cash Server");
  // Without a station the restaurant is the manager's.
  PrintManagerRestaurantHook.Set([] { return 5; });
  s.source.BeginFill();
  s.source.FillSystem(7, 0, "BeforeRecept", 3);
  s.source.EndFill(false);
  PrintManagerRestaurantHook.Reset();
  EXPECT_EQ(system->RawRecCount(), 1);
  system->First();
  EXPECT_EQ(VarToInt64(system->GetValueByName("Waiter")), 7);
  EXPECT_EQ(VarToInt64(system->GetValueByName("Restaurant")), 5);
  EXPECT_EQ(VarToInt64(system->GetValueByName("Printer")), 3);
  EXPECT_EQ(VarToText(system->GetValueByName("WhenLayoutGenerated")), "BeforeRecept");
}

TEST(PrintData, StartUpDeclaresTheSystemVariablesOnce) {
  StartPrintData();
  StartPrintData();
  TPDVariables& g = GlobalVariables();
  const int at = g.IndexOf("RestaurantName");
  ASSERT_GE(at, 0);
  EXPECT_EQ(g.Variable(at)->Name(), "System.Restaurant.Name");
  EXPECT_EQ(g.Variable(at)->AltSysName, "System.Restaurant.AltName");
  EXPECT_EQ(g.Variable(at)->Kind, VT::vtString);
  EXPECT_EQ(g.Variable(g.IndexOf("RestaurantAddr"))->AltSysName, "");
  EXPECT_EQ(g.Variable(g.IndexOf("CurOperator"))->Name(), "System.Waiter.Name");
  int count = 0;
  for (int i = 0; i < g.Count(); ++i) count += g.Variable(i)->UserName == "ThisStation";
  EXPECT_EQ(count, 1);
  // Without reference collections a link value has no text.
  EXPECT_EQ(LinkDisplayText(5, 137, 255), "");
  EXPECT_EQ(RandomActiveItem(137), nullptr);
  ReferenceNameHook.Reset();
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// Every check item offered, with its class and whether a session held it.
class TTestSeen : public Tvq7PDDataSet {
 public:
  TTestSeen() { ItemClass = TCheckItem::StaticClass(); }
  std::string GetDefaultName() const override { return "Seen"; }
  void DefineFields() override {
    FieldDefs()->AddField(TPDVarType::vtString, "Kind");
    FieldDefs()->AddField(TPDVarType::vtInteger, "UNI");
  }
  bool FillRecord(TObject* item) override {
    SetValue(0, VarFromStr(item->ClassName()));
    SetValue(1, VarFromInt(static_cast<TCheckItem*>(item)->GetUNI()));
    return true;
  }
};

TEST(PrintData, OrdersSessionsAndLinesInTheirOrder) {
  TOrder order;
  order.SetUNI(100);
  order.MainWaiter = 4;
  auto* sessions = new TOrderSessions;
  order.SetSessions(sessions);
  sessions->SetOrder(&order);
  for (int s = 1; s <= 2; ++s) {
    auto* session = new TOrderSession;
    session->SetUNI(s * 10);
    session->iAuthor = 9;
    sessions->Add(session);
    for (int l = 1; l <= s; ++l) {
      auto* line = new TCheckItem;
      line->SetUNI(s * 10 + l);
      line->SetSession(session);
      session->GetLines()->Add(line);
    }
  }
  auto seen = [](TObject* item) {
    Tvq7PDDataSource source;
    source.DefineDataSets();
    auto* ds = source.Add<TTestSeen>();
    source.Fill(item);
    std::string text;
    for (int r = 0; r < ds->GetRecCount(); ++r)
      text += VarToText(ds->GetValueAt(r, 0)) + ":" + VarToText(ds->GetValueAt(r, 1)) + " ";
    TPDDataSet* system = source.DataSetByName("System");
    system->First();
    return text + "waiter " + VarToText(system->GetValueByName("Waiter"));
  };
  EXPECT_EQ(seen(&order),
            "TOrder:100 TOrderSession:10 TCheckItem:11 TOrderSession:20 TCheckItem:21 TCheckItem:22 waiter 4");
  EXPECT_EQ(seen(sessions),
            "TOrder:100 TOrderSession:10 TCheckItem:11 TOrderSession:20 TCheckItem:21 TCheckItem:22 waiter 4");
  // A session: itself, its order, its lines; the system row from its author.
  EXPECT_EQ(seen(sessions->Session(1)), "TOrderSession:20 TOrder:100 TCheckItem:21 TCheckItem:22 waiter 9");
  // A line of a session brings its order and session along.
  EXPECT_EQ(seen(sessions->Session(1)->GetLines()->Items(0)), "TCheckItem:21 TOrder:100 TOrderSession:20 waiter 0");
}

}  // namespace
}  // namespace vq
