// The old report filter dialog: where its rows and buttons go, what the
// user's changes do to the items (date order, free ranges, the Delete key,
// "Clear all", "Cube"), the report's history before and after, and its
// window.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "olap/cube/cubemodel.h"
#include "olap/filters/filterdialog.h"
#include "olap/filters/filteritems.h"
#include "rtl/datetime.h"
#include "ui/ui_fixture.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

template <class T>
T* AddDialogItem(TFilterItems& items, const std::string& field) {
  auto* item = static_cast<T*>(items.Add(std::make_unique<T>()));
  item->FFieldName = field;
  return item;
}

std::string Layout(const TFilterDialogModel& model) {
  std::string text;
  const char* kinds[] = {"label", "edit", "combo", "date", "time", "check", "button"};
  for (const TFilterRow& row : model.Rows()) {
    for (const TFilterControl& c : row.Controls)
      text += std::string(kinds[int(c.Kind)]) + "@" + std::to_string(c.Left) + "," + std::to_string(c.Top) + " ";
    text += "| ";
  }
  for (const TFilterButton& b : model.Buttons())
    text += b.Caption + "@" + std::to_string(b.Left) + "," + std::to_string(b.Top) + " ";
  return text + "h" + std::to_string(model.ClientHeight());
}

TEST(FilterDialog, RowsAndButtonsTakeTheirPlaces) {
  TFilterItems none;
  TFilterDialogModel empty(none);
  empty.Build();
  EXPECT_EQ(Layout(empty), "Clear all@102,8 Report@180,8 Cancel@258,8 h32") << "a report without filters";

  TFilterItems items, servers;
  AddDialogItem<TDateFilterItem>(items, "SALEDATE");
  AddDialogItem<TRangeFilterItem>(items, "SUMMA");
  AddDialogItem<TCheckBoxFilterItem>(items, "VOID");
  AddDialogItem<TMiscSQLFilterItem>(servers, "SERVER");
  TFilterDialogModel model(items, &servers, true);
  model.Build();
  EXPECT_EQ(Layout(model),
            "label@4,8 edit@114,4 | label@4,32 date@114,28 date@224,28 | label@4,48 edit@114,48 edit@224,48 | "
            "check@114,72 | Cube@102,92 OK@180,92 Cancel@258,92 h116");
  EXPECT_EQ(model.Caption(), "Report filters");
}

TEST(FilterDialog, ChangesReachTheItemsOnOk) {
  TFilterItems items;
  auto* date = AddDialogItem<TDateFilterItem>(items, "SALEDATE");
  date->FStartDate = EncodeDate(2026, 10, 10);
  date->FEndDate = EncodeDate(2026, 10, 20);
  auto* range = AddDialogItem<TRangeFilterItem>(items, "SUMMA");
  auto* ints = AddDialogItem<TRangeIntFilterItem>(items, "QNT");
  auto* box = AddDialogItem<TCheckBoxFilterItem>(items, "VOID");
  TFilterDialogModel model(items);
  model.Build();

  // Dates keep their order whichever end moves.
  model.SetValue(0, 1, EncodeDateTime(2026, 10, 25, 13, 0, 0, 0));
  EXPECT_EQ(model.Rows()[0].Controls[2].Value.Value(), model.Rows()[0].Controls[1].Value.Value());
  model.SetValue(0, 2, EncodeDate(2026, 10, 5));
  EXPECT_EQ(model.Rows()[0].Controls[1].Value.Value(), EncodeDate(2026, 10, 5).Value());

  model.SetText(1, 1, "12.5");
  model.SetText(1, 2, "lots");
  model.LeaveEdit(1, 2);
  EXPECT_EQ(model.Rows()[1].Controls[2].Text, "") << "not a number: emptied on leaving";
  model.SetText(2, 1, "7");
  model.SetText(2, 2, "x9");
  model.SetChecked(3, 0, true);
  EXPECT_EQ(range->FStartValue, "") << "nothing reaches the items before OK";

  EXPECT_EQ(model.Press(TFilterButtonRole::Ok), TFilterDialogResult::Ok);
  EXPECT_EQ(date->FStartDate.Value(), EncodeDate(2026, 10, 5).Value());
  EXPECT_EQ(date->FEndDate.Value(), EncodeDate(2026, 10, 5).Value()) << "the time of day is cut off";
  EXPECT_EQ(range->FStartValue, "12.5");
  EXPECT_EQ(range->FEndValue, "");
  EXPECT_EQ(ints->FStartValue, 7);
  EXPECT_EQ(ints->FEndValue, 0) << "not a number: 0";
  EXPECT_EQ(model.Rows()[2].Controls[2].Text, "0") << "the edits show the values again";
  EXPECT_TRUE(box->FChecked);
  EXPECT_EQ(model.Press(TFilterButtonRole::Cancel), TFilterDialogResult::Cancel);
}

TEST(FilterDialog, ClearingRowsKeepsTheDialogOpen) {
  TFilterItems items;
  auto* sql = AddDialogItem<TMiscSQLFilterItem>(items, "WAITER");
  sql->FValue = "Anna";
  auto* ints = AddDialogItem<TRangeIntFilterItem>(items, "QNT");
  ints->FStartValue = 3;
  TFilterItems servers;
  AddDialogItem<TMiscSQLFilterItem>(servers, "SERVER")->FValue = "Main";
  TFilterDialogModel model(items, &servers);
  model.Build();
  EXPECT_FALSE(model.DeleteKey(1, 1)) << "an edit holding text keeps the key";
  EXPECT_FALSE(model.DeleteKey(1, 0)) << "a label carries no item";
  model.SetText(1, 1, "");
  EXPECT_TRUE(model.DeleteKey(1, 1));
  EXPECT_EQ(sql->FValue, "");

  EXPECT_EQ(model.Press(TFilterButtonRole::ClearAll), TFilterDialogResult::Stay);
  EXPECT_EQ(ints->FStartValue, 0);
  EXPECT_EQ(model.Rows()[2].Controls[1].Text, "0");
  EXPECT_EQ(model.Rows()[0].Controls[1].Text, "Main") << "the companion's rows are not cleared";
  EXPECT_FALSE(model.CubeChosen());
}

TEST(FilterDialog, TheHistoryGivesTheLastValuesAndTakesTheNewOnes) {
  TFilterHistory history;
  {
    TFilterItems last;
    AddDialogItem<TMiscSQLFilterItem>(last, "WAITER")->FValue = "Ben";
    AddDialogItem<TMiscSQLFilterItem>(last, "GONE")->FValue = "x";
    history.HistoryStreamFor("daily SALES") = last.SaveToString();
  }
  TFilterItems items;
  auto* waiter = AddDialogItem<TMiscSQLFilterItem>(items, "WAITER");
  auto* dish = AddDialogItem<TMiscSQLFilterItem>(items, "DISH");
  TFilterDialogModel model(items, nullptr, true);
  model.LoadHistory(history, "Daily sales");
  model.Build();
  EXPECT_EQ(model.Rows()[0].Controls[1].Text, "Ben");
  model.SetText(1, 1, "Soup");
  EXPECT_EQ(model.Press(TFilterButtonRole::Cube), TFilterDialogResult::Ok);
  EXPECT_TRUE(model.CubeChosen());
  EXPECT_EQ(dish->FValue, "Soup");
  EXPECT_EQ(waiter->FValue, "Ben");
  EXPECT_EQ(history.HistoryStreamFor("Daily sales"), items.SaveToString());

  // A stored form that cannot be read leaves the values as they were.
  history.HistoryStreamFor("Broken") = "object TCompCont\r\n  Obj = <\r\n    item\r\n    end>\r\nend\r\n";
  waiter->FValue = "kept";
  TFilterDialogModel broken(items);
  broken.LoadHistory(history, "Broken");
  EXPECT_EQ(waiter->FValue, "kept");
  EXPECT_EQ(items.Count(), 2);
}

TEST(FilterDialog, TheWindow) {
  EnsureApplication();
  tdCubeStruct structure;
  auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
  dim->PutFieldName("SALEDATE");
  dim->PutCaption("Sale date");
  TFilterItems items;
  auto* date = static_cast<TDateFilterItem*>(items.Add(TFilterItem::CreateForDim(TDateFilterItem::StaticClass(), dim)));
  date->FStartDate = EncodeDate(2026, 10, 1);
  date->FEndDate = EncodeDate(2026, 10, 31);
  AddDialogItem<TRangeIntFilterItem>(items, "QNT")->FEndValue = 5;
  AddDialogItem<TMiscFilterItem>(items, "WAITER");
  AddDialogItem<TCheckBoxFilterItem>(items, "VOID");
  TFilterDialogModel model(items);
  model.ValuesOf = [](TFilterItem*) { return std::vector<std::string>{"Anna", "Ben"}; };
  model.Build();
  std::unique_ptr<QWidget> view = MakeFilterDialogView(model);
  auto* dialog = qobject_cast<QDialog*>(view.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Report filters");
  EXPECT_EQ(dialog->height(), model.ClientHeight());
  const auto pickers = dialog->findChildren<QDateEdit*>();
  ASSERT_EQ(pickers.size(), 2);
  EXPECT_EQ(pickers[0]->date(), QDate(2026, 10, 1));
  const auto edits = dialog->findChildren<QLineEdit*>();
  bool showsFive = false;
  for (QLineEdit* edit : edits) showsFive = showsFive || edit->text() == "5";
  EXPECT_TRUE(showsFive);

  // Moving the start past the end moves the end with it on the screen.
  pickers[0]->setDate(QDate(2026, 11, 15));
  emit pickers[0]->userDateChanged(QDate(2026, 11, 15));
  EXPECT_EQ(pickers[1]->date(), QDate(2026, 11, 15));
  dialog->show();
  EXPECT_TRUE(uitest::SaveScreenshot(*dialog, "olap_report_filters"));

  QPushButton* ok = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "OK") ok = b;
  ASSERT_NE(ok, nullptr);
  ok->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(date->FEndDate.Value(), EncodeDate(2026, 11, 15).Value());
  EXPECT_EQ(items.GetFilterText().rfind("Sale date: ", 0), 0u);
}

}  // namespace
}  // namespace vq::test
