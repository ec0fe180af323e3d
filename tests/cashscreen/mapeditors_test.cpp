// The inspector's row for a map item's font offers only the types a caption
// can be drawn in; the Items rows of menu panels, tab controls and image-list
// formats count their items and open the window that lists them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

#include "cashscreen/bpanels.h"
#include "cashscreen/mapitemclass.h"
#include "cashscreen/menupanel.h"
#include "cashscreen/tabcontrols.h"
#include "checkview/checkfmt.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/itemlistforms.h"
#include "shell/hooks/mapeditors.h"
#include "shell/hooks/mapeditors_p.h"
#include "support/currentdialogs.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

TEST(MapItemTest, InspectorOffersOnlyTheFontTypesACaptionCanUse) {
  RegisterMapItemEditors();
  std::unique_ptr<TObject> item(MapItemClass()->Create());
  const TPropInfo* prop = item->ClassType()->FindProperty("FontType");
  ASSERT_NE(prop, nullptr);
  ASSERT_EQ(GetPropertyEditorClass(prop, item.get()), THallPlanItemFontEdit::StaticEditorClass());
  THallPlanItemFontEdit editor(nullptr, 1, nullptr);
  editor.SetDialogs(test::CurrentProgramDialogs());
  editor.SetPropEntry(0, item.get(), prop);
  int offered = 0;
  editor.GetValues([&](const std::string&, TObject*) { ++offered; });
  EXPECT_EQ(offered, 12);
  // The font types by number: 9 and 13 are the automatic ones, 10 the fixed 13-pixel face.
  EXPECT_FALSE(editor.SuitableIndex(9));
  EXPECT_FALSE(editor.SuitableIndex(13));
  EXPECT_TRUE(editor.SuitableIndex(10));
}

class ItemListRows : public uitest::GuiFixture {
 protected:
  ~ItemListRows() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfmItemListBase*>(w)) delete w;
  }
  static std::vector<TfmItemListBase*> Windows() {
    std::vector<TfmItemListBase*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* list = qobject_cast<TfmItemListBase*>(w)) windows.push_back(list);
    return windows;
  }
  // The text of object's Items row through the editor the registry gives it.
  template <class Editor>
  static std::string Row(TObject* object, const TPropInfo* prop, bool click = false) {
    Editor editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, object, prop);
    EXPECT_TRUE(editor.HasAttribute(paDialog));
    EXPECT_TRUE(editor.HasAttribute(paReadOnly));
    EXPECT_FALSE(editor.HasAttribute(paSubProperties));
    std::string text;
    editor.GetValueText(text);
    if (click) {
      TEditInfo info;
      editor.ButtonClick(info);
    }
    return text;
  }
};

TEST_F(ItemListRows, CountTheItemsAndOpenTheirWindow) {
  RegisterItemListEditors();
  tMenuPanel menu;
  for (const char* text : {"Pay", "Cash"}) static_cast<TGMenuItem*>(menu.Items()->Add())->SetText(text);
  TGTabControl tabs;
  static_cast<TGMenuItem*>(tabs.Items()->Add())->SetText("Tab");
  TImageListFormat format;
  static_cast<TImageListItem*>(format.Items()->Add())->FieldName = "Seat";
  const TPropInfo* items = menu.ClassType()->FindProperty("Items");
  const TPropInfo* tabItems = tabs.ClassType()->FindProperty("Items");
  const TPropInfo* entries = format.ClassType()->FindProperty("Items");
  ASSERT_TRUE(items && tabItems && entries);
  EXPECT_EQ(GetPropertyEditorClass(items, &menu), TMenuItemsProperty::StaticEditorClass());
  EXPECT_EQ(GetPropertyEditorClass(tabItems, &tabs), TMenuItemsProperty::StaticEditorClass());
  EXPECT_EQ(GetPropertyEditorClass(entries, &format), TfmtImageListItemsProperty::StaticEditorClass());

  EXPECT_EQ(Row<TMenuItemsProperty>(&tabs, tabItems), "[1 items]");
  EXPECT_EQ(Row<TfmtImageListItemsProperty>(&format, entries), "[1 items]");
  // Another panel: no count, and its button opens nothing.
  TBasePanel other;
  EXPECT_EQ(Row<TMenuItemsProperty>(&other, items, true), "[unknown]");
  EXPECT_TRUE(Windows().empty());

  // The menu panel's button opens the window over its items; Add reaches the panel.
  EXPECT_EQ(Row<TMenuItemsProperty>(&menu, items, true), "[2 items]");
  ASSERT_EQ(Windows().size(), 1u);
  TfmItemListBase* window = Windows().front();
  EXPECT_EQ(window->objectName(), "TfmMenuItems");
  EXPECT_TRUE(window->isVisible()) << "shown beside the designer, not modally";
  ASSERT_EQ(window->Tree()->topLevelItemCount(), 2);
  EXPECT_EQ(window->Tree()->topLevelItem(1)->text(0), "Cash");
  window->findChild<QPushButton*>("btnAddItem")->click();
  EXPECT_EQ(menu.Items()->Count(), 3);
  EXPECT_EQ(window->Tree()->topLevelItemCount(), 3);
  delete window;

  Row<TfmtImageListItemsProperty>(&format, entries, true);
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_EQ(Windows().front()->objectName(), "TfmImageListItems");
  EXPECT_EQ(Windows().front()->Tree()->topLevelItem(0)->text(0), "Seat");
  delete Windows().front();

  // A panel deleted in the designer takes its list window along.
  auto* doomed = new tMenuPanel;
  Row<TMenuItemsProperty>(doomed, items, true);
  ASSERT_EQ(Windows().size(), 1u);
  delete doomed;
  EXPECT_FALSE(Windows().front()->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Windows().empty());
}

}  // namespace
}  // namespace vq::test
