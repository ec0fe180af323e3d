#include "print/pdaggr.h"

#include <gtest/gtest.h>

#include "print/pdprnt.h"

namespace vq {
namespace {

using VT = TPDVarType;

// A master band over "Lines" (Group, Qty, Price, Dish) with a header row, one
// body row and a footer row, each holding the given memo texts.
struct AggrRun {
  TPDReport report;
  TPDDataSource source;
  TPDDataSet* lines;
  TPDBand* band;
  AggrRun() {
    report.TwoPasses = false;
    TPDDocument* doc = report.AddPage();
    lines = new TPDDataSet;
    lines->SetName("Lines");
    lines->FieldDefs()->AddField(VT::vtString, "Group");
    lines->FieldDefs()->AddField(VT::vtInteger, "Qty");
    lines->FieldDefs()->AddField(VT::vtFrac, "Price");
    lines->FieldDefs()->AddField(VT::vtString, "Dish");
    const std::tuple<const char*, int, double, const char*> rows[] = {
        {"A", 1, 1.5, "tea"}, {"A", 1, 2.0, "tea"}, {"B", 2, 2.5, "soup"}};
    lines->SetRawRecCount(3);
    for (int r = 0; r < 3; ++r) {
      auto [g, q, p, d] = rows[r];
      lines->SetValueAt(r, 0, VarFromStr(g));
      lines->SetValueAt(r, 1, VarFromInt(q));
      lines->SetValueAt(r, 2, VarFromFloat(p));
      lines->SetValueAt(r, 3, VarFromStr(d));
    }
    source.AddDataSet(lines);
    report.SetDataSource(&source);
    band = new TPDBand(doc);
    band->StoreTop(1);
    band->SetBandType(btMasterData);
    band->SetDataSetName("Lines");
    band->Body()->StoreSize(1);
    band->Header()->StoreSize(2);
    band->Footer()->StoreSize(1);
    report.SetWidth(60);
  }
  void Memo(int top, const std::string& text) {
    auto* m = new TPDMemo(band);
    m->StoreTop(top);
    m->SetWidth(60);
    m->Content()->Add(text);
  }
  std::string Text() {
    report.Prepare();
    return report.Printer()->OutBufList()->GetText();
  }
};

TEST(PDAggregates, FooterValues) {
  struct Case {
    const char* call;
    const char* text;
  } cases[] = {
      {"SUM(Price)", "6.00"},
      {"SUM(Qty)", "4"},
      {"COUNT(Qty)", "2"},  // distinct values 1, 1, 2
      {"COUNT(Dish)", "2"},
      {"COUNT(*)", "3"},
      {"SUMIF(Price; Qty>1)", "2.50"},
      {"SUMIF(Price; Qty>5)", "0.00"},
      {"COUNTIF(Dish; Qty=1)", "1"},
      {"SUM(Dish, Price)", "4.50"},  // the last price of every distinct dish: 2.0 + 2.5
      {"Band1.SUM(Price)", "6.00"},
      {"Lines.SUM(Price)", "6.00"},
      {"sum(Lines.Price)", "6.00"},
      // Arithmetic arguments are evaluated per record: 1*1.5 + 1*2 + 2*2.5.
      {"SUM(Qty*Price)", "8.50"},
      {"SUM(Lines.Qty*Lines.Price)", "8.50"},
      {"SUM(Price*2+1)", "15.00"},
      {"SUMIF(Qty*Price; Qty=1)", "3.50"},
      {"COUNT(Qty*2)", "2"},
  };
  for (const Case& c : cases) {
    AggrRun r;
    r.Memo(3, std::string("[") + c.call + "]");
    EXPECT_EQ(r.Text(), std::string(c.text) + "\r\n") << c.call;
  }
}

TEST(PDAggregates, EachSectionHasItsOwnAggregate) {
  AggrRun r;
  r.Memo(1, "head [COUNT(*)]");
  r.Memo(2, "[Dish] [SUM(Price)]");
  r.Memo(3, "foot [SUM(Price)]");
  EXPECT_EQ(r.Text(), "head 3\r\ntea 6.00\r\ntea 6.00\r\nsoup 6.00\r\nfoot 6.00\r\n");
}

TEST(PDAggregates, GroupedBodiesCountTheirGroup) {
  AggrRun r;
  r.band->GroupFields = "Group";
  r.Memo(2, "[Group] [COUNT(*)] [COUNT(Qty)]");
  EXPECT_EQ(r.Text(), "A 2 1\r\nB 1 1\r\n");
}

TEST(PDAggregates, DetailFootersSumTheirMasterRecord) {
  AggrRun r;
  auto* orders = new TPDDataSet;
  orders->SetName("Groups");
  orders->FieldDefs()->AddField(VT::vtString, "Code");
  orders->SetRawRecCount(2);
  orders->SetValueAt(0, 0, VarFromStr("A"));
  orders->SetValueAt(1, 0, VarFromStr("B"));
  r.source.AddDataSet(orders);
  r.source.Links()->AddLink(TMasterTable{"Groups"}, TMasterField{"Code"}, TChildTable{"Lines"}, TChildField{"Group"});
  r.band->SetDataSetName("Groups");
  r.Memo(2, "[Code]");
  auto* detail = new TPDBand(r.band);
  detail->StoreTop(3);
  detail->SetBandType(btDetailData);
  detail->SetDataSetName("Lines");
  detail->Footer()->StoreSize(1);
  r.band->Footer()->StoreSize(0);
  r.band->Body()->StoreSize(5);
  ASSERT_EQ(detail->GetHeight(), 4);  // header row 0, body rows 1 and 2, footer row 3
  auto* m = new TPDMemo(detail);
  m->StoreTop(3);
  m->Content()->Add(" sum [SUM(Price)] count [COUNT(*)]");
  EXPECT_EQ(r.Text(), "A\r\n sum 3.50 count 2\r\nB\r\n sum 2.50 count 1\r\n");
}

TEST(PDAggregates, ExpressionArgumentsCountDistinctValuesPerGroup) {
  AggrRun r;
  r.band->GroupFields = "Group";
  // Group A holds 1*1.5 and 1*2: two values; B one.
  r.Memo(2, "[Group] [COUNT(Qty*Price)] [SUM(Qty*Price)]");
  EXPECT_EQ(r.Text(), "A 2 8.50\r\nB 1 8.50\r\n");
}

TEST(PDAggregates, ParsingCalls) {
  AggrRun r;
  struct Case {
    const char* text;
    bool aggregate;
  } cases[] = {
      {"SUM(Price)", true}, {"SUM(Nothing)", false},   {"AVG(Price)", false},
      {"SUM Price", false}, {"SUMIF(Price)", false},   {"SUMIF(Price; Nothing=1)", false},
      {"COUNT(*)", true},   {"SUM(Price, Qty)", true}, {"SUM(Price, Other.Qty)", false},
      {"PageNo", false},    {"SUM(Qty*Price)", true},  {"SUM(Qty*Nothing)", false},
      {"COUNT(2*3)", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAggregate(r.report, c.text, r.lines).has_value(), c.aggregate) << c.text;
}

}  // namespace
}  // namespace vq
