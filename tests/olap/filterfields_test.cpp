// "Report filters": the nodes of the filterable dimensions and their marks,
// the ways a node toggles, the filter fields written back on OK, and the
// form.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include "olap/cube/cubemodel.h"
#include "olap/filters/filterfields.h"
#include "olap/filters/filteritems.h"
#include "rtl/stringlist.h"
#include "ui/ui_fixture.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

struct Report {
  tdCubeStruct structure;
  TStringList filterFields;
  Report() {
    const struct {
      const char *name, *caption;
      bool visible;
    } dims[] = {{"DISH", "Dish", true},
                {"HIDDEN", "Hidden", false},
                {"SALEDATE", "Sale date", true},
                {"NOFILTER", "No filter", true},
                {"WAITER", "Waiter", true}};
    for (const auto& d : dims) {
      auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
      dim->PutFieldName(d.name);
      dim->PutCaption(d.caption);
      dim->FVisible = d.visible;
    }
    filterFields.Add("waiter");
    filterFields.Add("GONE");
  }
  static TClass ItemClassFor(tdCubeDim* dim) {
    if (dim->FFieldName == "NOFILTER") return nullptr;
    return dim->FFieldName == "SALEDATE" ? TDateFilterItem::StaticClass() : TMiscSQLFilterItem::StaticClass();
  }
};

std::string Marks(const TFilterFieldsModel& model) {
  std::string text;
  for (const TFilterFieldNode& node : model.Nodes()) text += node.Caption + "=" + std::to_string(node.Image) + " ";
  return text;
}

TEST(FilterFields, NodesToggleAndOkWritesTheMarkedFields) {
  Report report;
  TFilterFieldsModel model(report.structure, report.filterFields, &Report::ItemClassFor);
  EXPECT_EQ(Marks(model), "Dish=0 Sale date=0 Waiter=1 ") << "visible, filterable, marked by name in any case";

  model.MouseDown(0, TNodeHit::Icon);
  EXPECT_EQ(Marks(model), "Dish=1 Sale date=0 Waiter=1 ");
  model.MouseDown(1, TNodeHit::Nowhere);
  model.DoubleClick();
  EXPECT_EQ(Marks(model), "Dish=1 Sale date=0 Waiter=1 ") << "a double click away from the caption";
  model.MouseDown(1, TNodeHit::Label);
  model.DoubleClick();
  model.KeyPress(' ', 2);
  model.KeyPress('x', 0);
  EXPECT_EQ(Marks(model), "Dish=1 Sale date=1 Waiter=0 ");
  EXPECT_EQ(report.filterFields.Count(), 2) << "nothing changes before OK";
  model.Accept();
  EXPECT_EQ(report.filterFields.Text(), "DISH\r\nSALEDATE\r\n") << "in tree order, the unknown name gone";
}

TEST(FilterFields, TheForm) {
  EnsureApplication();
  Report report;
  TFilterFieldsModel model(report.structure, report.filterFields, &Report::ItemClassFor);
  std::unique_ptr<QWidget> view = MakeFilterFieldsView(model);
  auto* dialog = qobject_cast<QDialog*>(view.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Report filters");
  EXPECT_EQ(dialog->minimumSize(), QSize(265, 295));
  auto* tree = dialog->findChild<QTreeWidget*>();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(2)->checkState(0), Qt::Checked);
  tree->topLevelItem(0)->setCheckState(0, Qt::Checked);  // a click on the mark
  EXPECT_EQ(model.Nodes()[0].Image, 1);
  dialog->show();
  EXPECT_TRUE(uitest::SaveScreenshot(*dialog, "olap_report_filter_fields"));
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "OK") b->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(report.filterFields.Text(), "DISH\r\nWAITER\r\n");
}

}  // namespace
}  // namespace vq::test
