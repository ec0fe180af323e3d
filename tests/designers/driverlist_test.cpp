#include "designers/devices/driverlist.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>

#include <string>
#include <utility>
#include <vector>

#include "designers/devices/driverlistwindow.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/hardware.h"
#include "ui/languageevent.h"
#include "ui/ui_fixture.h"

namespace vq {
namespace {

// The program's module list holds: two printers (1180), a display (1210),
// a drawer (1220), an unclassed file (class 0) and an odd class (9999).
class DriverList : public uitest::GuiFixture {
 protected:
  DriverList() {
    const struct {
      const char* file;
      const char* name;
      int32_t aClass;
    } modules[] = {{"prn1.dll", "Printer one", 1180}, {"prn2.dll", "Printer two", 1180}, {"disp.dll", "Display", 1210},
                   {"drw.dll", "Drawer", 1220},       {"lib.dll", "Library", 0},         {"odd.dll", "Odd", 9999}};
    for (const auto& m : modules) {
      auto* d = new TWModDescript;
      d->FFileName = m.file;
      d->FDispName = m.name;
      d->FAClass = m.aClass;
      GetWorkModDescList(false)->AddSorted(d);
    }
    PostToAllFormsHook.Set([this](int32_t wParam, int32_t lParam) { posted_.emplace_back(wParam, lParam); });
  }
  ~DriverList() override {
    GetWorkModDescList(false)->FreeAll();
    ModuleClipboard().reset();
    CurrentDragContainer().reset();
    delete ExistingDriverListWindow();
  }
  static std::vector<std::string> Captions(TDriverListModel& model) {
    std::vector<std::string> captions;
    for (int32_t aClass : model.Classes()) captions.push_back(ModuleClassCaption(aClass));
    return captions;
  }
  static TWModFilter Without(std::string file) {
    return [file](TWModDescript* d) { return d->FFileName != file; };
  }
  std::vector<std::pair<int32_t, int32_t>> posted_;
};

TEST_F(DriverList, ClassesFollowTheFilterAndKeepTheCurrentOne) {
  TDriverListModel model;
  model.TakeModules(false);
  // Class 0 is never listed; an unlisted class number is captioned by number.
  EXPECT_EQ(Captions(model), (std::vector<std::string>{"Printer", "Customer display", "Cash drawer", "Class: 9999"}));
  model.SelectClass(1);
  EXPECT_EQ(model.ShownCount(), 1);
  EXPECT_EQ(model.Shown(0)->FDispName, "Display");

  const struct {
    const char* name;
    TWModFilter filter;
    std::vector<std::string> classes;
    const char* current;
  } cases[] = {
      {"a class keeps its place",
       Without("drw.dll"),
       {"Printer", "Customer display", "Class: 9999"},
       "Customer display"},
      {"a refused class goes", Without("disp.dll"), {"Printer", "Cash drawer", "Class: 9999"}, "Cash drawer"},
      {"one printer left",
       Without("prn1.dll"),
       {"Printer", "Customer display", "Cash drawer", "Class: 9999"},
       "Customer display"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDriverListModel list;
    list.TakeModules(false);
    list.SelectClass(1);
    list.SetFilter(c.filter, this);
    list.Rebuild();
    EXPECT_EQ(Captions(list), c.classes);
    ASSERT_GE(list.CurrentClassRow(), 0);
    EXPECT_EQ(ModuleClassCaption(list.Classes()[size_t(list.CurrentClassRow())]), c.current);
    EXPECT_EQ(list.FilterOwner(), this);
  }
  // A call without a filter keeps the stored one.
  TDriverListModel list;
  list.SetFilter(Without("prn1.dll"), this);
  list.SetFilter(nullptr, nullptr);
  list.TakeModules(false);
  list.SelectClass(0);
  ASSERT_EQ(list.ShownCount(), 1);
  EXPECT_EQ(list.Shown(0)->FFileName, "prn2.dll");
  EXPECT_EQ(list.FilterOwner(), this);
}

TEST_F(DriverList, CopyAndDragCarryCopiesOfTheModule) {
  TDriverListModel model;
  model.TakeModules(false);
  model.SelectClass(0);
  EXPECT_TRUE(model.CanCopy());
  model.SelectModule(1);
  model.Copy();
  ASSERT_NE(ModuleClipboard(), nullptr);
  ASSERT_NE(ModuleClipboard()->Descript(), nullptr);
  EXPECT_EQ(ModuleClipboard()->Descript()->FFileName, "prn2.dll");
  EXPECT_NE(ModuleClipboard()->Descript(), model.Shown(1));
  EXPECT_EQ(ModuleClipboard()->Source(), &model);
  EXPECT_EQ(posted_, (std::vector<std::pair<int32_t, int32_t>>{{kModuleCopied, 0}}));

  model.StartDrag(0);
  ASSERT_NE(CurrentDragContainer(), nullptr);
  EXPECT_EQ(CurrentDragContainer()->Descript()->FFileName, "prn1.dll");
  model.EndDrag();
  EXPECT_EQ(CurrentDragContainer(), nullptr);

  // A node travels with its plugged modules and its values.
  TWModDescript host;
  host.FFileName = "host.dll";
  host.FFlags = kSlotCom;
  host.FComOut = 2;
  TWModDescript printer;
  printer.FFileName = "prn1.dll";
  printer.FSocket = kSlotCom;
  THardConfig config;
  THardNode* top = config.PlaceModule(nullptr, &host);
  config.PlaceModule(top->Child(1), &printer)->Params->Obtain(4)->FValInt = 7;
  TCoreDragContainer moved(*top, this);
  ASSERT_NE(moved.Node(), nullptr);
  EXPECT_EQ(moved.Descript(), nullptr);
  ASSERT_EQ(moved.Node()->ChildCount(), 2);
  EXPECT_EQ(moved.Node()->Child(1)->FileName, "prn1.dll");
  EXPECT_EQ(moved.Node()->Child(1)->Params->GetValueInt(4, 0), 7);
  EXPECT_NE(moved.Node()->Child(1), top->Child(1));
}

TEST_F(DriverList, TheWindowShowsTheOfferedModules) {
  TCashDriversForm* window = DriverListWindow(Without("prn1.dll"), this);
  EXPECT_EQ(DriverListWindow(), window);
  window->show();
  ASSERT_EQ(window->ClassList()->count(), 4);
  EXPECT_EQ(window->ClassList()->item(0)->text().toStdString(), "Printer");
  EXPECT_EQ(window->ModuleList()->count(), 1);
  window->ClassList()->setCurrentRow(1);
  ASSERT_EQ(window->ModuleList()->count(), 1);
  EXPECT_EQ(window->ModuleList()->item(0)->text().toStdString(), "Display");
  EXPECT_TRUE(uitest::SaveScreenshot(*window, "TCashDriversForm"));
  window->ModuleList()->actions().front()->trigger();
  ASSERT_NE(ModuleClipboard(), nullptr);
  EXPECT_EQ(ModuleClipboard()->Descript()->FFileName, "disp.dll");
}

// The window outlives the device tree that filtered it: the tree takes its
// filter along when it goes (a later rebuild would read the freed tree), and
// only its own.
TEST_F(DriverList, AGoneTreesFilterGoesWithItAndNoOtherOne) {
  int tree = 0, other = 0;
  TCashDriversForm* window = DriverListWindow(Without("disp.dll"), &tree);
  window->Model().TakeModules(false);
  window->Refresh();
  ASSERT_EQ(window->ClassList()->count(), 3);
  ForgetDriverListFilterOf(&other);
  EXPECT_EQ(window->Model().FilterOwner(), &tree);
  EXPECT_EQ(window->ClassList()->count(), 3);
  ForgetDriverListFilterOf(&tree);
  EXPECT_EQ(window->Model().FilterOwner(), nullptr);
  EXPECT_EQ(window->ClassList()->count(), 4) << "every module offered again";
  EXPECT_EQ(DriverListWindow(nullptr, this), window);
  EXPECT_EQ(window->Model().FilterOwner(), nullptr);
}

// Class rows are the branches of one tree: a grey stub at the middle, the
// line on through the rows above and below, a selected row's cell silver
// without the focus. The window follows the program's announcements.
TEST_F(DriverList, ClassRowsAreBranchesAndTheWindowFollowsTheProgram) {
  TCashDriversForm* window = DriverListWindow(nullptr, this);
  window->show();
  QListWidget* classes = window->ClassList();
  ASSERT_EQ(classes->count(), 4);
  classes->setCurrentRow(1);
  window->ModuleList()->setFocus();
  const QImage shot = classes->viewport()->grab().toImage();
  const auto grey = [&](int x, int y) { return QColor(shot.pixel(x, y)) == QColor(Qt::gray); };
  const QRect first = classes->visualItemRect(classes->item(0));
  const QRect second = classes->visualItemRect(classes->item(1));
  const QRect last = classes->visualItemRect(classes->item(3));
  const int x = first.left() + 4;
  EXPECT_TRUE(grey(x + 6, first.top() + first.height() / 2));
  EXPECT_FALSE(grey(x, first.top())) << "nothing above the first row";
  EXPECT_TRUE(grey(x, first.bottom()));
  EXPECT_TRUE(grey(x, last.top()));
  EXPECT_FALSE(grey(x, last.bottom())) << "nothing below the last row";
  EXPECT_EQ(QColor(shot.pixel(x + 10, second.top() + 1)), QColor(192, 192, 192));
  EXPECT_NE(QColor(shot.pixel(x + 10, first.top() + 1)), QColor(192, 192, 192));

  // A module of a new class announced by the program shows at once.
  auto* scales = new TWModDescript;
  scales->FFileName = "scl.dll";
  scales->FDispName = "Scales";
  scales->FAClass = 1250;
  GetWorkModDescList(false)->AddSorted(scales);
  QEvent announced(static_cast<QEvent::Type>(kMsgWorkModules));
  QApplication::sendEvent(window, &announced);
  ASSERT_EQ(classes->count(), 5);
  EXPECT_EQ(classes->currentItem()->text().toStdString(), "Customer display") << "the current class kept";

  // A language change takes the captions from their sources again.
  window->setWindowTitle("stale");
  QEvent language(kLanguageChangedEvent);
  QApplication::sendEvent(window, &language);
  EXPECT_EQ(window->windowTitle().toStdString(), "Drivers");
}

}  // namespace
}  // namespace vq
