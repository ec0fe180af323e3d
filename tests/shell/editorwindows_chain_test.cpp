// Editor windows as the manager opens them from their menu entries over the
// demo chain, used as a manager does: a dish made in the menu editor, a
// cash station's driver in the devices editor.
#include "refmenu_chain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "core/text/charsets.h"
#include "core/text/datalangs.h"
#include "core/text/utf8.h"
#include "designers/devices/devices.h"
#include "designers/devices/devicetree.h"
#include "domain/menu/itemprops.h"
#include "domain/stations/stations.h"
#include "inspector/base/inspectorview.h"
#include "refedit/commands/itemactions.h"
#include "refedit/tools/history.h"
#include "refedit/tree/classtreeview.h"
#include "refs/streams/netwriter.h"

// Set by the build in a unit of its own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class EditorWindowsChain : public RefMenuChain {
 protected:
  // The editor window of that form opened by its menu entry.
  TRefFormWindow* OpenByMenu(const std::string& form) {
    const TRefMenuEntry* entry = EntryOf(form);
    if (entry == nullptr) return nullptr;
    menu_->Trigger(*entry);
    for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList())
      if (auto* w = qobject_cast<TRefFormWindow*>(sub->widget()); w && w->FormClassName() == form) return w;
    return nullptr;
  }

  // The menu editor opened by its menu entry, on its dishes' tab with the
  // category of that name selected.
  TRefFormWindow* OpenMenuEditorOn(const std::string& category) {
    TRefFormWindow* window = OpenByMenu("TfmCategEdit");
    if (window == nullptr) return nullptr;
    TfmRefEdit& form = window->Form();
    for (size_t i = 0; i < form.TabSet().List().size(); ++i)
      if (form.TabSet().List()[i].Collection == CollectionByRefNo(kMenuItemsRefNo)) form.SelectTab(static_cast<int>(i));
    TReferentCollection* categories = CollectionByRefNo(kCategListRefNo);
    for (int32_t i = 0; i < categories->GetCount(); ++i)
      if (auto* item = static_cast<TReferentItem*>(categories->Item(i)); item->GetItemName() == category)
        if (!form.SelectGroups({item})) return nullptr;
    window->View().Reload();
    return window;
  }

  // The window's action that reads caption (without its accelerator).
  static QAction* ActionOf(QWidget& window, const QString& caption) {
    for (QAction* action : window.findChildren<QAction*>())
      if (action->text().remove(QLatin1Char('&')) == caption && action->isVisible()) return action;
    return nullptr;
  }

  // The in-place control the inspector opens on the value cell of row.
  static QWidget* OpenCellEditor(tvqObjectInspector& view, TvqInspectorRow* row) {
    const QModelIndex cell = view.IndexOf(row, 1);
    view.scrollTo(cell);
    // Making the cell current opens its control, as a click does.
    view.setCurrentIndex(cell);
    QApplication::processEvents();
    for (QWidget* child : view.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisible() && child->geometry().intersects(view.visualRect(cell))) return child;
    return nullptr;
  }
};

// "New Dish" makes a draft dish without a fiscal group; its "Tax dish type"
// row offers the groups by name, picking one links the dish to it, and the
// dish can then be activated and saved.
TEST_F(EditorWindowsChain, ANewDishTakesItsFiscalGroupFromItsRowAndIsActivated) {
  TRefFormWindow* window = OpenMenuEditorOn("Grill");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  QAction* newDish = ActionOf(*window, "New Dish");
  ASSERT_NE(newDish, nullptr);
  RunLoopUntil([&] { return newDish->isEnabled(); });
  newDish->trigger();
  TVQ7MenuItem* dish = nullptr;
  RunLoopUntil([&] {
    dish = dynamic_cast<TVQ7MenuItem*>(form.Inspector().InspectedObject());
    return dish != nullptr && dish->HasFlag(TReferentItem::rfNew);
  });
  ASSERT_NE(dish, nullptr);
  ASSERT_TRUE(dish->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(dish->FTaxDishType.Value(), 0);

  auto* view = window->findChild<tvqObjectInspector*>();
  ASSERT_NE(view, nullptr);
  TvqInspectorRow* row = form.Inspector().FindRow("TaxDishType");
  ASSERT_NE(row, nullptr);
  auto* combo = qobject_cast<QComboBox*>(OpenCellEditor(*view, row));
  ASSERT_NE(combo, nullptr);
  QStringList offered;
  for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
  // The "no link" entry, then the demo's two fiscal groups by name.
  EXPECT_EQ(offered.join(QLatin1Char('|')).toStdString(), "|1 Food|2 Beverages");
  const int food = combo->findText(QStringLiteral("1 Food"));
  ASSERT_GE(food, 0);
  combo->setCurrentIndex(food);
  emit combo->activated(food);
  QApplication::processEvents();
  EXPECT_EQ(dish->FTaxDishType.Value(), 1);
  EXPECT_EQ(view->model()->data(view->IndexOf(form.Inspector().FindRow("TaxDishType"), 1)).toString().toStdString(),
            "1 Food");
  // "12" hides the codes; the list keeps the chosen group.
  combo = qobject_cast<QComboBox*>(OpenCellEditor(*view, form.Inspector().FindRow("TaxDishType")));
  ASSERT_NE(combo, nullptr);
  auto* codes = combo->findChild<QToolButton*>("btnCodes");
  ASSERT_NE(codes, nullptr);
  ASSERT_TRUE(codes->isEnabled());
  codes->click();
  offered.clear();
  for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
  EXPECT_EQ(offered.join(QLatin1Char('|')).toStdString(), "|Beverages|Food");
  EXPECT_EQ(combo->currentText().toStdString(), "Food");
  EXPECT_EQ(dish->FTaxDishType.Value(), 1);

  TScriptedContext context;
  ASSERT_TRUE(form.Inspector().CommitValue(form.Inspector().FindRow("Name"), "Saffron risotto"));
  ASSERT_TRUE(form.Inspector().CommitValue(form.Inspector().FindRow("Status"), "Active"));
  EXPECT_TRUE(form.Session().Save());
  const std::vector<std::string> shown = context.Dialogs.MessageTexts();
  EXPECT_TRUE(shown.empty()) << shown.front();
  EXPECT_FALSE(dish->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(GetItemStatus(dish), rsActive);
  frame_->MdiArea()->closeAllSubWindows();
}

// A cash station's driver in the devices editor: its parameters show under
// "Options" by the names and help texts its module gives them, not by the
// names of their properties.
TEST_F(EditorWindowsChain, ADriversParametersShowByTheirNamesInTheDevicesEditor) {
  TRefFormWindow* window = OpenByMenu("TfmDevices");
  ASSERT_NE(window, nullptr);
  auto* form = dynamic_cast<TfmDevices*>(&window->Form());
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->SelectGroups({CollectionByRefNo(kStationsRefNo)->Find<TReferentItem>(1)}));
  int drivers = -1;
  for (size_t i = 0; i < form->TabSet().List().size(); ++i)
    if (form->TabSet().List()[i].Tag == kDevicesDriversTab && !form->TabSet().List()[i].Properties)
      drivers = static_cast<int>(i);
  ASSERT_TRUE(form->SelectTab(drivers));
  TDeviceTreeModel& tree = form->DeviceTree();
  for (int32_t row = 0; row < tree.RowCount() && tree.SelectedNode() == nullptr; ++row) tree.SelectRow(row);
  ASSERT_NE(tree.SelectedNode(), nullptr);
  ASSERT_EQ(tree.SelectedNode()->FileName, "UniFR.DLL");
  TvqInspectorModel& inspector = form->Inspector();
  RunLoopUntil([&] { return inspector.FindRow("UNIFR_DLL_0001_0000") != nullptr; });
  struct {
    const char* Property;
    const char* Caption;
  } const rows[] = {{"UNIFR_DLL_0001_0000", "Library"},
                    {"UNIFR_DLL_0001_0001", "Configuration"},
                    {"UNIFR_DLL_0001_0002", "Fiscal device"},
                    {"UNIFR_DLL_0001_0003", "Timeout"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Property);
    TvqInspectorRow* row = inspector.FindRow(r.Property);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Caption, r.Caption);
    ASSERT_NE(row->Parent, nullptr);
    EXPECT_EQ(row->Parent->Caption, "Options");
  }
  EXPECT_EQ(inspector.FindRow("UNIFR_DLL_0001_0003")->AuxHelp, "Seconds to wait for the register");
  frame_->MdiArea()->closeAllSubWindows();
}

// Once its login has synchronised, a manager whose main data language is
// Cyrillic, in the Cyrillic system code page, sends a dish's name in that
// charset; the server, which reads it in the system's code page, keeps it,
// and another station reads it back. A name the charset cannot hold goes
// as UTF-8 with its mark and arrives whole too.
TEST_F(EditorWindowsChain, ASynchronisedManagerSendsNamesInTheDataCharsetAndTheServerKeepsThem) {
  const TDataLanguageSettings saved = DataLanguageSettings();
  const int savedCodePage = SystemCodePage();
  ScopeExit restore([&] {
    SetDataLanguageSettings(saved);
    SetDataLanguagesSynchronised(false);
    SetSystemCodePage(savedCodePage);
  });
  SetSystemCodePage(1251);
  TDataLanguageSettings cyrillic = saved;
  cyrillic.MainCharset = 204;
  SetDataLanguageSettings(cyrillic);
  ASSERT_FALSE(DataLanguagesSynchronised());
  ManagerLoginSteps().SyncAfterLogin([](int, int) { return true; });
  ASSERT_TRUE(DataLanguagesSynchronised()) << "the login's synchronisation";

  std::unique_ptr<TChildProcess> reader;
  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "CHARSETREADER", reader));
  const std::string dishes = CollectionByRefNo(kMenuItemsRefNo)->GetNameText();
  struct {
    std::string Name;
    std::string Sent;
  } const names[] = {{"\xD0\x91\xD0\xBE\xD1\x80\xD1\x89", "\xC1\xEE\xF0\xF9"},  // Борщ in cp1251
                     {"Borsch \xE2\x9C\x93",
                      "\xEF\xBB\xBF"
                      "Borsch \xE2\x9C\x93"}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.Name);
    TfmRefEdit* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(RenameDishInMenuEditor(1, n.Name, editor));
    auto* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(1);
    EXPECT_NE(ObjectToNetString(dish).find(n.Sent), std::string::npos);
    ASSERT_TRUE(editor->Session().Save());
    EXPECT_EQ(reader->Ask("print " + dishes + " 1"), "OK " + n.Name);
    frame_->MdiArea()->closeAllSubWindows();
  }
}

// A dish's colours read as the colour list names them, with their swatches;
// the row's drop-down offers that list, no colour first, and a pick stores
// the colour's value.
TEST_F(EditorWindowsChain, ADishsColoursShowByNameAndArePickedFromTheColourList) {
  TRefFormWindow* window = OpenMenuEditorOn("Grill");
  ASSERT_NE(window, nullptr);
  window->parentWidget()->resize(1200, 600);
  TfmRefEdit& form = window->Form();
  auto* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(128);
  ASSERT_NE(dish, nullptr);
  ASSERT_TRUE(form.SelectRows({form.Rows().RowOf(dish)}, true));
  auto* view = window->findChild<tvqObjectInspector*>();
  ASSERT_NE(view, nullptr);
  TvqInspectorRow* row = nullptr;
  RunLoopUntil([&] { return (row = form.Inspector().FindRow("VisualType_BColor")) != nullptr; });
  const QModelIndex cell = view->IndexOf(row, 1);
  EXPECT_EQ(view->model()->data(cell).toString().toStdString(), "Empty Color");
  // The caption column holds its captions in full.
  const QFontMetrics metrics(view->font());
  EXPECT_GE(view->header()->sectionSize(0),
            2 * view->indentation() +
                metrics.horizontalAdvance(QString::fromStdString(form.Inspector().FindRow("AltShortName")->Caption)));
  EXPECT_TRUE(view->model()->data(cell, Qt::DecorationRole).canConvert<QPixmap>());
  auto* combo = qobject_cast<QComboBox*>(OpenCellEditor(*view, row));
  ASSERT_NE(combo, nullptr);
  ASSERT_GT(combo->count(), 16);
  EXPECT_EQ(combo->itemText(0).toStdString(), "Empty Color");
  EXPECT_EQ(combo->currentText().toStdString(), "Empty Color");
  EXPECT_EQ(combo->currentData().toString().toStdString(), "536870911");
  EXPECT_GE(combo->findText(QStringLiteral("Money Green")), 0);
  const int red = combo->findText(QStringLiteral("Red"));
  ASSERT_GE(red, 0);
  combo->setCurrentIndex(red);
  emit combo->activated(red);
  QApplication::processEvents();
  const TPropInfo* colour = dish->ClassType()->FindProperty("VisualType_BColor");
  EXPECT_EQ(GetOrdProp(dish, colour), 0x0000FF);
  EXPECT_EQ(
      view->model()->data(view->IndexOf(form.Inspector().FindRow("VisualType_BColor"), 1)).toString().toStdString(),
      "Red");
  form.Session().Undo();
  frame_->MdiArea()->closeAllSubWindows();
}

// A dish's price changed in the menu editor shows in the dish's History:
// the price row by its caption, the price before and after.
TEST_F(EditorWindowsChain, ADishsHistoryShowsItsPriceChanges) {
  // The window asks through the dialogs current when it opens.
  TScriptedContext context;
  TRefFormWindow* window = OpenMenuEditorOn("Grill");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  auto* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(128);
  ASSERT_NE(dish, nullptr);
  ASSERT_TRUE(form.SelectRows({form.Rows().RowOf(dish)}, true));
  const std::string mainPrices = PricePropertyName(psDish, 1);
  TvqInspectorRow* price = nullptr;
  RunLoopUntil([&] { return (price = form.Inspector().FindRow(mainPrices)) != nullptr; });
  form.Inspector().LoadValue(price);
  const std::string before = price->Value;
  ASSERT_FALSE(before.empty()) << "the demo's burger has a main price";
  ASSERT_TRUE(form.Inspector().CommitValue(price, "24.50"));
  ASSERT_TRUE(form.Session().Save());

  struct TShown {
    std::string Property, Old, New;
  };
  std::vector<TShown> shown;
  context.Dialogs.OnModal(&RunHistoryViewer, [&](TfmHistory& viewer) {
    const THistoryViewModel& model = viewer.Model();
    for (int change = 0; change < int(model.Changes().size()); ++change)
      for (int row = 0; row < model.RowCount(change); ++row)
        shown.push_back({model.Property(change, row), model.OldValue(change, row), model.NewValue(change, row)});
  });
  QAction* history = ActionOf(*window, "History...");
  ASSERT_NE(history, nullptr);
  RunLoopUntil([&] { return history->isEnabled(); });
  history->trigger();
  std::vector<std::string> prices;
  for (const TShown& s : shown)
    if (s.Property == "Main prices") prices.push_back(s.Old + " -> " + s.New);
  EXPECT_EQ(prices, std::vector<std::string>{before + " -> 24.50"});
  frame_->MdiArea()->closeAllSubWindows();
  // Gone before its dialogs are.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The active editor's tool bar shows as a bar of the frame, made at its
// first activation from the editor's own bar (which hides); the other
// editors' bars hide, and an editor's bar goes with it.
TEST_F(EditorWindowsChain, TheActiveEditorsToolBarShowsInTheFrame) {
  TRefFormWindow* menu = OpenMenuEditorOn("Grill");
  ASSERT_NE(menu, nullptr);
  TRefFormWindow* courses = OpenByMenu("TfmCourses");
  ASSERT_NE(courses, nullptr);
  QMdiArea* area = frame_->MdiArea();
  const auto subOf = [](QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
  const auto mergedOf = [&](TRefFormWindow* w) { return frame_->findChild<QToolBar*>("tbMerged" + w->objectName()); };
  area->setActiveSubWindow(subOf(menu));
  QApplication::processEvents();
  QToolBar* menuBar = mergedOf(menu);
  ASSERT_NE(menuBar, nullptr) << "no merged bar for the menu editor";
  EXPECT_EQ(menu->GetMergedBar(), menuBar);
  EXPECT_TRUE(menuBar->isVisible());
  EXPECT_FALSE(menu->View().ToolBar()->isVisible()) << "the editor's own bar hides";
  EXPECT_TRUE(menuBar->actions().contains(menu->View().CommandAction("aSave")));
  EXPECT_EQ(menuBar->windowTitle(), menu->windowTitle());

  area->setActiveSubWindow(subOf(courses));
  QApplication::processEvents();
  QToolBar* coursesBar = mergedOf(courses);
  ASSERT_NE(coursesBar, nullptr);
  EXPECT_TRUE(coursesBar->isVisible());
  EXPECT_FALSE(menuBar->isVisible()) << "an inactive editor's bar hides";
  // Its buttons do what the editor's own would.
  auto* refresh = qobject_cast<QToolButton*>(coursesBar->widgetForAction(courses->View().CommandAction("aRefresh")));
  ASSERT_NE(refresh, nullptr);
  EXPECT_TRUE(refresh->isVisible());

  area->setActiveSubWindow(subOf(menu));
  QApplication::processEvents();
  EXPECT_EQ(mergedOf(menu), menuBar) << "made once";
  EXPECT_TRUE(menuBar->isVisible());
  EXPECT_FALSE(coursesBar->isVisible());

  QPointer<QToolBar> gone(coursesBar);
  subOf(courses)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull()) << "the bar stays after its editor closed";
  area->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame_->findChildren<QToolBar*>(QRegularExpression("^tbMerged")).size(), 1) << "only the trade-group bar";
}

// The Help menu's two help actions, once the reference-book menu gave the
// frame its handler: the interface topic, and the context help of the
// active reference editor (the program's main topic without one).
TEST_F(EditorWindowsChain, TheHelpMenuShowsTheTopicOfTheActiveEditor) {
  {
    TfmMain bare;
    for (const char* name : {"aIntfHelp", "aPropHelp"}) {
      QAction* help = bare.findChild<QAction*>(name);
      ASSERT_NE(help, nullptr) << name;
      EXPECT_FALSE(help->isEnabled()) << name << " without a help handler";
    }
  }
  TScriptedContext context;
  std::vector<std::pair<std::string, int32_t>> shown;
  context.Dialogs.OnModal(&DefaultShowHelp,
                          [&](const std::string& file, int32_t topic) { shown.emplace_back(file, topic); });
  QAction* interfaceHelp = frame_->findChild<QAction*>("aIntfHelp");
  QAction* contextHelp = frame_->findChild<QAction*>("aPropHelp");
  ASSERT_NE(interfaceHelp, nullptr);
  ASSERT_NE(contextHelp, nullptr);
  ASSERT_TRUE(interfaceHelp->isEnabled());
  EXPECT_EQ(interfaceHelp->text().toStdString(), "&Interface Help");
  EXPECT_EQ(contextHelp->text().toStdString(), "&Context Help");
  interfaceHelp->trigger();
  contextHelp->trigger();
  TRefFormWindow* window = OpenMenuEditorOn("Grill");
  ASSERT_NE(window, nullptr);
  const int32_t editorTopic = RefEditHelpContext(window->Form(), window->View().Commands().FocusedArea());
  contextHelp->trigger();
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, int32_t>>{
                       {"vq7.chm", 27000}, {"vq7.chm", 10}, {"vq7.chm", editorTopic}}));
  EXPECT_NE(editorTopic, 10);
  frame_->MdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The frame's Alt Language reaches an open editor: its tree shows the
// category by the name of the language now in use, and back.
TEST_F(EditorWindowsChain, AnOpenEditorShowsTheNamesOfTheDataLanguageSwitchedTo) {
  TRefFormWindow* window = OpenMenuEditorOn("Grill");
  ASSERT_NE(window, nullptr);
  TvqClassTreeView* tree = window->View().Tree();
  ASSERT_NE(tree, nullptr);
  TReferentCollection* categories = CollectionByRefNo(kCategListRefNo);
  TReferentItem* grill = nullptr;
  for (int32_t i = 0; i < categories->GetCount() && grill == nullptr; ++i)
    if (auto* item = static_cast<TReferentItem*>(categories->Item(i)); item->GetItemName() == "Grill") grill = item;
  ASSERT_NE(grill, nullptr);
  const TPropInfo* altName = grill->ClassType()->FindProperty("AltName");
  ASSERT_NE(altName, nullptr);
  const std::string before = GetStrProp(grill, altName);
  SetStrProp(grill, altName, "Parrilla");
  ScopeExit restore([&] {
    SetAltLanguageActive(false, 0);
    SetStrProp(grill, altName, before);
  });
  const auto nodeText = [&] {
    QTreeWidgetItem* node = tree->NodeItemOf(grill);
    return node != nullptr ? node->text(0).toStdString() : std::string("(no node)");
  };
  ASSERT_EQ(nodeText(), "Grill");
  QAction* alt = frame_->findChild<QAction*>("bbAltLang");
  ASSERT_NE(alt, nullptr);
  alt->trigger();
  ASSERT_TRUE(IsAltLanguageActive());
  EXPECT_TRUE(RunLoopWithin([&] { return nodeText() == "Parrilla"; }, 5000)) << nodeText();
  alt->trigger();
  EXPECT_TRUE(RunLoopWithin([&] { return nodeText() == "Grill"; }, 5000)) << nodeText();
  frame_->MdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace vq::test
