// The item-list windows over a test component's collections, opened from a
// test designer that records what it is told.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTreeWidget>

#include "inspector/domainrows/itemlistforms.h"
#include "rtl/classes.h"
#include "ui/ui_fixture.h"

namespace vq::test {

class TTestMenuItem : public TCollectionItem {
  VQ_OBJECT(TTestMenuItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  std::string FText;
};

class TTestImageEntry : public TCollectionItem {
  VQ_OBJECT(TTestImageEntry, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  std::string FFieldName;
  int32_t FImageIndex = 0;
  int32_t FMargin = 0;
};

VQ_BEGIN_CLASS(TTestMenuItem)
VQ_PROP(Text, &Self::FText, &Self::FText);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestImageEntry)
VQ_PROP(FieldName, &Self::FFieldName, &Self::FFieldName);
VQ_PROP(ImageIndex, &Self::FImageIndex, &Self::FImageIndex);
VQ_PROP(Margin, &Self::FMargin, &Self::FMargin).Default(0);
VQ_END_CLASS

namespace {

// A designer: keeps the selections posted to it and its own change handler's calls.
class TTestDesigner : public QWidget, public TItemListDesigner {
 public:
  TTestDesigner() {
    OnChange = [this](TObject*, int change) { changes.push_back(change); };
  }
  bool event(QEvent* e) override {
    if (e->type() == TSelectObjectsEvent::kType) selected.push_back(static_cast<TSelectObjectsEvent*>(e)->Objects);
    return QWidget::event(e);
  }
  std::vector<std::vector<TObject*>> selected;
  std::vector<int> changes;
};

class ItemListForms : public uitest::GuiFixture {};

TEST_F(ItemListForms, MenuItemsAreListedAddedRemovedAndHandedToTheDesigner) {
  TTestDesigner designer;
  TCollection items(TTestMenuItem::StaticClass());
  for (const char* text : {"Soups", "Mains"}) static_cast<TTestMenuItem*>(items.Add())->FText = text;
  int rebuilt = 0;
  {
    TfmMenuItems window(&designer, items, [&] { ++rebuilt; });
    ASSERT_EQ(window.Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(window.Tree()->topLevelItem(1)->text(0).toStdString(), "Mains");
    window.AddItem();
    EXPECT_EQ(rebuilt, 1) << "the panel rebuilds at once";
    EXPECT_EQ(window.Tree()->topLevelItemCount(), 3);
    window.Tree()->setCurrentItem(window.Tree()->topLevelItem(0));
    QApplication::processEvents();
    ASSERT_EQ(designer.selected.size(), 1u);
    EXPECT_EQ(designer.selected[0], std::vector<TObject*>{items.Items(0)});
    window.RemoveSelected();
    ASSERT_EQ(designer.selected.size(), 2u);
    EXPECT_TRUE(designer.selected[1].empty()) << "the designer lets go of the item before it goes";
    EXPECT_EQ(rebuilt, 2);
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(static_cast<TTestMenuItem*>(items.Items(0))->FText, "Mains");
    // A change the designer reports refreshes the list and still reaches the designer's own handler.
    static_cast<TTestMenuItem*>(items.Items(0))->FText = "Starters";
    designer.OnChange(items.Items(0), 7);
    EXPECT_EQ(window.Tree()->topLevelItem(0)->text(0).toStdString(), "Starters");
    EXPECT_EQ(designer.changes, std::vector<int>{7});
    window.show();
    EXPECT_TRUE(uitest::SaveScreenshot(window, "TfmMenuItems"));
  }
  // Closed: the designer's own handler is back alone.
  designer.OnChange(nullptr, 8);
  EXPECT_EQ(designer.changes, (std::vector<int>{7, 8}));
}

TEST_F(ItemListForms, AnEntryWhoseImageNodeIsGoneHasNoImageAndTheOthersKeepTheirs) {
  TTestDesigner designer;
  TCollection entries(TTestImageEntry::StaticClass());
  const std::pair<const char*, int> rows[] = {{"Status", 1}, {"Kind", 99}, {"Course", 2}};
  for (const auto& [field, image] : rows) {
    auto* e = static_cast<TTestImageEntry*>(entries.Add());
    e->FFieldName = field;
    e->FImageIndex = image;
  }
  ImageNodeBitmapHook.Set([](int ident) {
    if (ident == 99) return QImage();
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(ident == 1 ? Qt::red : Qt::blue);
    return image;
  });
  TfmImageListItems window(&designer, entries);
  EXPECT_EQ(window.NodeImages(), (std::vector<int>{0, -1, 1}));
  window.AddItem();
  EXPECT_EQ(window.Tree()->topLevelItemCount(), 4);
  window.show();
  EXPECT_TRUE(uitest::SaveScreenshot(window, "TfmImageListItems"));
  ImageNodeBitmapHook.Reset();
}

}  // namespace
}  // namespace vq::test
