// The object grid's Qt view: the drag image and images column, the fragment
// dialog, the fixed band while scrolling, the customization form, and how
// bands, italics, hints, group rows, the group-by box and footers show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include "inspector/base/inspectorview.h"
#include "inspector/grid/filterlike.h"
#include "inspector/grid/filterlikeform.h"
#include "inspector/grid/objgrid.h"
#include "inspector/grid/objgridview_p.h"
#include "objgrid_fixture.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class ObjectGridView : public ObjectGridSamples {};

TEST_F(ObjectGridView, TheDragImageAndTheImagesColumn) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  QFont font;
  EXPECT_TRUE(ObjectGridDragImage(grid, objects_[0], {}, font).isNull());
  grid.OnGetObjectParams = [&](TObject* o, std::string& caption, int& image) {
    caption = static_cast<TSample*>(o)->FName;
    image = o == objects_[0] ? 0 : 7;
  };
  QPixmap picture(16, 24);
  picture.fill(Qt::red);
  const QFontMetrics metrics(font);
  const QPixmap with = ObjectGridDragImage(grid, objects_[0], {picture}, font);
  EXPECT_EQ(with.width(), 16 + 2 + metrics.horizontalAdvance("pear"));
  EXPECT_EQ(with.height(), std::max(24, metrics.height()));
  EXPECT_EQ(with.toImage().pixelColor(0, (with.height() - 24) / 2 + 1), QColor(Qt::red));
  // An index without picture: the caption alone at the left edge.
  const QPixmap without = ObjectGridDragImage(grid, objects_[1], {picture}, font);
  EXPECT_EQ(without.width(), metrics.horizontalAdvance("Apple"));
  EXPECT_FALSE(without.mask().isNull());

  grid.SetImageSize(16, 24);
  grid.SetObjects(objects_);
  std::unique_ptr<QWidget> view(CreateObjectGridView(grid));
  SetObjectGridImages(view.get(), {picture});
  auto& model = static_cast<TvqObjectGridView*>(view.get())->Model();
  ASSERT_EQ(model.Column(0), grid.ImagesColumn());
  EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).isNull());
  EXPECT_TRUE(model.data(model.index(1, 0), Qt::DecorationRole).isNull());
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(ObjectGridView, TheFragmentDialogAndItsOwner) {
  TfmFilterLike form("Name", "abc");
  EXPECT_EQ(form.windowTitle().toStdString(), "Fragment Filter");
  EXPECT_EQ(form.lblTitle->text().toStdString(), "Show rows where Name contains:");
  EXPECT_EQ(form.Fragment(), "abc");
  form.show();
  EXPECT_TRUE(uitest::SaveScreenshot(form, "grid_fragment_dialog"));

  QWidget onTop(nullptr, Qt::WindowStaysOnTopHint);
  onTop.show();
  EXPECT_EQ(LikeFilterParentWindow(), nullptr);
  onTop.hide();
}

TEST_F(ObjectGridView, TheFixedBandStaysInPlaceWhileTheRestScrolls) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.AllowFixColumns = true;
  grid.SetObjects(objects_);
  grid.PinColumn(grid.FindPropertyColumn("Name"));
  std::unique_ptr<QWidget> widget(CreateObjectGridView(grid));
  auto* view = static_cast<TvqObjectGridView*>(widget.get());
  TvqObjectGridItemModel& model = view->Model();
  view->resize(420, 140);
  view->show();
  QApplication::processEvents();
  ASSERT_EQ(view->FrozenColumns(), 1);
  QTableView& fixed = view->FrozenView();
  ASSERT_TRUE(fixed.isVisible());
  EXPECT_FALSE(fixed.isColumnHidden(0));
  EXPECT_TRUE(fixed.isColumnHidden(1));
  EXPECT_EQ(fixed.width(), view->BandHeader().sectionSize(0));
  EXPECT_EQ(fixed.selectionModel(), view->selectionModel());

  // Scrolled to the far right, the pinned column is still at the left.
  view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
  ASSERT_GT(view->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(fixed.visualRect(model.index(0, 0)).left(), 0);
  EXPECT_EQ(fixed.geometry().left(), view->verticalHeader()->width() + view->frameWidth());
  // Going back to the first scrolling column shows it beside the fixed one, not under it.
  view->scrollTo(model.index(0, 1));
  EXPECT_GE(view->visualRect(model.index(0, 1)).left(), view->BandHeader().sectionSize(0));
  // A fixed cell scrolls rows only.
  const int across = view->horizontalScrollBar()->maximum();
  view->horizontalScrollBar()->setValue(across);
  view->scrollTo(model.index(3, 0));
  EXPECT_EQ(view->horizontalScrollBar()->value(), across);
  EXPECT_EQ(fixed.verticalScrollBar()->value(), view->verticalScrollBar()->value());
  EXPECT_GT(view->verticalScrollBar()->value(), 0) << "four rows do not fit in 140 pixels";

  // A wider pinned column widens the fixed part; unpinned, nothing is fixed.
  view->BandHeader().resizeSection(0, 150);
  EXPECT_EQ(fixed.width(), 150);
  grid.UnpinColumn(grid.FindPropertyColumn("Name"));
  grid.PostLayoutChange(false);
  EXPECT_EQ(view->FrozenColumns(), 0);
  EXPECT_FALSE(fixed.isVisible());
}

TEST_F(ObjectGridView, TheViewsCustomizationFormFollowsTheGrid) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.Aliases().SetAsText("[Main=Main data]\nName\nCount\n[Late=Late]\nShelves\n");
  grid.SetObjects(objects_);
  std::unique_ptr<QWidget> widget(CreateObjectGridView(grid));
  auto* view = static_cast<TvqObjectGridView*>(widget.get());
  view->resize(360, 200);
  view->show();
  int pageChanges = 0;
  TvqObjectGridCustomizationForm* form = view->OpenCustomizationForm();
  EXPECT_EQ(view->OpenCustomizationForm(), form) << "one form per view";
  grid.OnCustomizationPageChange = [&] { ++pageChanges; };  // assigned after the form was made
  form->pcPages->setCurrentIndex(1);
  form->pcPages->setCurrentIndex(0);
  EXPECT_EQ(pageChanges, 2);

  // A column the user hides shows in the list once the grid has laid out again.
  EXPECT_EQ(form->Columns->count(), 0);
  grid.SetColumnVisible(grid.FindPropertyColumn("Shelves"), false);
  grid.PostLayoutChange(false);
  ASSERT_EQ(form->Columns->count(), 1);
  EXPECT_EQ(form->Columns->item(0)->text().toStdString(), "Late :: Shelves");

  // The mouse over an entry brings its band into sight.
  grid.SetColumnVisible(grid.FindPropertyColumn("Shelves"), true);
  grid.SetColumnVisible(grid.FindPropertyColumn("Count"), false);
  grid.PostLayoutChange(false);
  ASSERT_EQ(form->Columns->count(), 1);
  view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
  ASSERT_GT(view->horizontalScrollBar()->value(), 0);
  const int name = view->Model().SectionOf(grid.FindPropertyColumn("Name"));
  ASSERT_LT(view->visualRect(view->Model().index(0, name)).left(), 0);
  emit form->Columns->itemEntered(form->Columns->item(0));
  EXPECT_GE(view->visualRect(view->Model().index(0, name)).left(), 0) << "Main data, Count's band, is in sight";
  form->close();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(view->OpenCustomizationForm(), nullptr) << "a closed form is made again";
}

TEST_F(ObjectGridView, TheViewShowsBandsItalicsAndHints) {
  test::TScriptedContext context;
  std::vector<std::string> errors;
  context.Dialogs.OnModal(&ShowInspectorError, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      errors.push_back(x.what());
    }
  });
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.AllowFixColumns = true;
  grid.Aliases().SetAsText("[Main=Main data]\nName\nCount\n");
  grid.SetReadOnlyProps({"Count"});
  grid.SetObjects(objects_);
  grid.PinColumn(grid.FindPropertyColumn("Name"));
  std::unique_ptr<QWidget> widget(CreateObjectGridView(grid));
  auto* view = static_cast<TvqObjectGridView*>(widget.get());
  TvqObjectGridItemModel& model = view->Model();
  ASSERT_GT(model.columnCount(), 2);
  EXPECT_EQ(model.Column(0)->PropertyName, "Name");  // the fixed band first
  const int count = model.SectionOf(grid.FindPropertyColumn("Count"));
  EXPECT_TRUE(model.headerData(count, Qt::Horizontal, Qt::FontRole).value<QFont>().italic());
  EXPECT_TRUE(model.data(model.index(0, count), Qt::FontRole).value<QFont>().italic());
  EXPECT_FALSE(model.flags(model.index(0, count)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

  view->BandHeader().resizeSection(0, 400);
  EXPECT_TRUE(view->BandHeader().HintText(0).isEmpty());
  view->BandHeader().resizeSection(0, 30);
  EXPECT_EQ(view->BandHeader().HintText(0).toStdString(), "Name");
  EXPECT_EQ(grid.FindPropertyColumn("Name")->Width, 30);

  // A header dragged next to another band's column goes back, unless into the fixed band.
  TvqPropertyColumn* ratio = grid.FindPropertyColumn("Ratio");
  const int ratioSection = model.SectionOf(ratio);
  const int countSection = model.SectionOf(grid.FindPropertyColumn("Count"));
  // Right of Count: the sections between shift towards the old place.
  view->BandHeader().moveSection(ratioSection, ratioSection < countSection ? countSection : countSection + 1);
  QApplication::processEvents();
  EXPECT_EQ(ratio->HomeBand, ratio->Band);
  EXPECT_EQ(model.SectionOf(ratio), ratioSection);
  EXPECT_EQ(view->BandHeader().visualIndex(ratioSection), ratioSection);
  view->BandHeader().moveSection(view->BandHeader().visualIndex(ratioSection), 1);  // beside the pinned Name
  QApplication::processEvents();
  EXPECT_TRUE(ratio->InFixed());
  EXPECT_EQ(model.SectionOf(ratio), 1);
  grid.UnpinColumn(ratio);

  // Enter in a cell editor commits it and, with eaDown, opens the same column below.
  grid.EnterAction = eaDown;
  view->resize(900, 300);
  view->show();
  const QModelIndex start = model.index(0, model.SectionOf(grid.FindPropertyColumn("Code")));
  view->setCurrentIndex(start);
  view->edit(start);
  auto editors = view->viewport()->findChildren<QLineEdit*>();
  ASSERT_EQ(editors.size(), 1);
  ASSERT_TRUE(editors[0]->isVisible());
  editors[0]->setText("C-1");
  QTest::keyClick(editors[0], Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(static_cast<TSample*>(grid.RowObject(0))->FCode.Value(), "C-1");
  EXPECT_EQ(view->currentIndex().row(), 1);
  EXPECT_EQ(view->currentIndex().column(), start.column());
  bool openBelow = false;
  for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
    openBelow = openBelow || (e->isVisible() && e->geometry().intersects(view->visualRect(view->currentIndex())));
  EXPECT_TRUE(openBelow);
  EXPECT_TRUE(grid.EditInProgress());
  // Escape closes the editor and ends the edit, so rebuilds are no longer held back.
  for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) QTest::keyClick(e, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(grid.EditInProgress());
  grid.EnterAction = eaStay;

  // Message 1535 posts a layout change; with a rebuild the hidden lists apply.
  grid.SetHiddenProps({"Ratio"});
  const int updates = grid.LayoutUpdates();
  QCoreApplication::postEvent(view, new TvqInspectorMessage(kObjectGridLayoutMessage, 1));
  QApplication::processEvents();
  EXPECT_EQ(grid.LayoutUpdates(), updates + 1);
  grid.SetHiddenProps({});
  ratio = grid.FindPropertyColumn("Ratio");

  // The object under a point, and the selected object.
  const QRect third = view->visualRect(model.index(2, 1));
  EXPECT_EQ(ObjectGridObjectAt(view, third.center().x(), third.center().y()), grid.RowObject(2));
  EXPECT_EQ(ObjectGridObjectAt(view, -5, -5), nullptr);
  grid.FocusCell(2, nullptr);
  std::vector<TObject*> selected;
  grid.GetSelectedObjects(selected);
  EXPECT_EQ(selected, std::vector<TObject*>{grid.RowObject(2)});

  // Edits through the model reach the object.
  EXPECT_TRUE(model.setData(model.index(grid.RowOfObject(objects_[3]), 0), "date", Qt::EditRole));
  EXPECT_EQ(samples_[3]->FName, "date");

  TvqObjectGridCustomizationForm* form = nullptr;
  grid.OnCustomization = [&](QWidget* f) { form = static_cast<TvqObjectGridCustomizationForm*>(f); };
  grid.SetColumnVisible(grid.FindPropertyColumn("Ratio"), false);
  std::unique_ptr<QWidget> custom(CreateObjectGridCustomizationForm(grid, view));
  ASSERT_EQ(form, custom.get());
  EXPECT_EQ(form->pcPages->objectName().toStdString(), "pcPages");
  EXPECT_EQ(form->pcPages->tabText(0).toStdString(), "Bands");
  EXPECT_EQ(form->pcPages->tabText(1).toStdString(), "Columns");
  ASSERT_EQ(form->Columns->count(), 1);
  EXPECT_EQ(form->Columns->item(0)->text().toStdString(), "Other :: Ratio");
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  form->pcPages->setCurrentIndex(1);
  form->show();
  EXPECT_TRUE(uitest::SaveScreenshot(*form, "grid_customization"));
  custom.reset();

  // Another class closes an open editor and keeps what was typed.
  {
    const QModelIndex cell = model.index(2, model.SectionOf(grid.FindPropertyColumn("Code")));
    TObject* object = grid.RowObject(2);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto open = view->viewport()->findChildren<QLineEdit*>();
    QLineEdit* typing = nullptr;
    for (QLineEdit* e : open)
      if (e->isVisible()) typing = e;
    ASSERT_NE(typing, nullptr);
    typing->setText("kept");
    TOther other;
    grid.SetObjects({&other});
    EXPECT_EQ(static_cast<TSample*>(object)->FCode.Value(), "kept");
    grid.SetObjects({});
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ObjectGridView, TheViewShowsGroupRowsAndTheGroupByBox) {
  // pear 10, Apple 9, fig 100, banana 2; pear and fig active.
  samples_[0]->FActive = samples_[2]->FActive = true;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.AllowFixColumns = true;
  grid.SetObjects(objects_);
  grid.PinColumn(grid.FindPropertyColumn("Name"));
  std::unique_ptr<QWidget> widget(CreateObjectGridView(grid));
  auto* view = static_cast<TvqObjectGridView*>(widget.get());
  TvqObjectGridItemModel& model = view->Model();
  view->resize(900, 300);
  view->show();
  QApplication::processEvents();
  TvqPropertyColumn* active = grid.FindPropertyColumn("Active");
  const int activeSection = model.SectionOf(active);
  EXPECT_TRUE(view->GroupByBox().EntryRects().empty());
  EXPECT_EQ(model.rowCount(), 4);

  // The Active header dragged up into the box groups by it; the section stays where it was.
  TvqBandHeader& header = view->BandHeader();
  view->scrollTo(model.index(0, activeSection));
  const int x = header.sectionViewportPosition(activeSection) + header.sectionSize(activeSection) / 2;
  QTest::mousePress(header.viewport(), Qt::LeftButton, {}, QPoint(x, header.height() - 5));
  QTest::mouseMove(header.viewport(), QPoint(x + 3, 4));
  QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, QPoint(x + 3, 4));
  QApplication::processEvents();
  EXPECT_EQ(active->GroupIndex, 0);
  // The grouped column leaves the data columns (its value is on the group rows); no section moved.
  const int columns = model.columnCount();
  EXPECT_EQ(model.SectionOf(active), -1);
  EXPECT_EQ(columns, int(grid.VisibleColumns().size()) - 1);
  for (int i = 0; i < columns; ++i) EXPECT_EQ(header.visualIndex(i), i);
  ASSERT_EQ(view->GroupByBox().EntryRects().size(), 1u);

  // Group rows start closed, span the row and read caption, value and count.
  ASSERT_EQ(model.rowCount(), 2);
  const auto text = [&](int row) { return model.index(row, 0).data().toString().toStdString(); };
  EXPECT_EQ(text(0), "[+] Active : False (2)");
  EXPECT_EQ(text(1), "[+] Active : True (2)");
  EXPECT_EQ(view->columnSpan(0, 0), model.columnCount());
  EXPECT_FALSE(model.flags(model.index(0, activeSection - 1)) & Qt::ItemIsEditable);

  // A click opens a group and focuses it: no current object, its objects selected.
  QTest::mouseClick(view->FrozenView().viewport(), Qt::LeftButton, {},
                    view->FrozenView().visualRect(model.index(1, 0)).center());
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(text(1), "[-] Active : True (2)");
  EXPECT_EQ(model.DataRow(1), -1);
  EXPECT_EQ(grid.CurrentObject(), nullptr);
  std::vector<TObject*> selected;
  grid.GetSelectedObjects(selected);
  EXPECT_EQ(selected, (std::vector<TObject*>{objects_[0], objects_[2]}));
  // The data rows below it map to their objects, for the point lookup and for edits.
  const int name = model.SectionOf(grid.FindPropertyColumn("Name"));
  EXPECT_EQ(text(2), "pear");
  const QRect fig = view->visualRect(model.index(3, model.columnCount() - 1));
  EXPECT_EQ(ObjectGridObjectAt(view, fig.center().x(), fig.center().y()), objects_[2]);
  EXPECT_TRUE(model.setData(model.index(3, name), "plum", Qt::EditRole));
  EXPECT_EQ(samples_[2]->FName, "plum");
  // Moving onto a data row makes its object current again.
  view->setCurrentIndex(model.index(2, name));
  EXPECT_EQ(grid.CurrentObject(), objects_[0]);

  // Keys on a group row: Right opens, Left closes.
  view->setCurrentIndex(model.index(0, name));
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_EQ(model.rowCount(), 6);
  EXPECT_EQ(model.DataRow(1), grid.RowOfObject(objects_[1]));
  QTest::keyClick(view, Qt::Key_Left);
  EXPECT_EQ(model.rowCount(), 4);

  // A second level nests; the box lists both, outermost first, and tells where a drop lands.
  grid.GroupBy(grid.FindPropertyColumn("Kind"), 1);
  const std::vector<QRect> entries = view->GroupByBox().EntryRects();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_LT(entries[0].right(), entries[1].left());
  EXPECT_EQ(view->GroupByBox().LevelAt(entries[0].left()), 0);
  EXPECT_EQ(view->GroupByBox().LevelAt(entries[1].left()), 1);
  EXPECT_EQ(view->GroupByBox().LevelAt(entries[1].right() + 20), 2);
  for (const TvqGridGroup& g : model.Groups())
    if (g.Level == 0 || g.Text == "None") grid.SetGroupExpanded(g, true);
  QApplication::processEvents();
  EXPECT_TRUE(uitest::SaveScreenshot(*view, "grid_grouped"));

  // A double click on an entry ungroups that column.
  QTest::mouseDClick(&view->GroupByBox(), Qt::LeftButton, {}, entries[0].center());
  EXPECT_EQ(active->GroupIndex, -1);
  EXPECT_EQ(grid.FindPropertyColumn("Kind")->GroupIndex, 0);
}

TEST_F(ObjectGridView, GroupByBoxEntriesDragBetweenPlacesAndOutOfTheBox) {
  samples_[0]->FActive = samples_[2]->FActive = true;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  std::unique_ptr<QWidget> widget(CreateObjectGridView(grid));
  auto* view = static_cast<TvqObjectGridView*>(widget.get());
  TvqObjectGridItemModel& model = view->Model();
  view->resize(900, 300);
  view->show();
  QApplication::processEvents();
  TvqPropertyColumn* active = grid.FindPropertyColumn("Active");
  TvqPropertyColumn* kind = grid.FindPropertyColumn("Kind");
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
  const int kindSection = model.SectionOf(kind);
  TvqGroupByBox& box = view->GroupByBox();
  const auto levels = [&] {
    std::string out;
    for (TvqPropertyColumn* c : grid.GroupedColumns()) out += (out.empty() ? "" : ",") + c->PropertyName;
    return out;
  };
  const auto drag = [&](int entry, QPoint to) {
    const QPoint from = box.EntryRects()[size_t(entry)].center();
    QTest::mousePress(&box, Qt::LeftButton, {}, from);
    QTest::mouseMove(&box, from + QPoint(QApplication::startDragDistance() + 2, 0));
    QTest::mouseMove(&box, to);
    EXPECT_EQ(box.DraggedEntry(), entry);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, to);
    QApplication::processEvents();
  };
  grid.GroupBy(active, 0);
  grid.GroupBy(kind, 1);
  grid.GroupBy(name, 2);
  ASSERT_EQ(levels(), "Active,Kind,Name");
  EXPECT_EQ(model.SectionOf(kind), -1);

  // Within the box: before the first entry, after the last, onto its own place (nothing).
  const struct {
    int entry;
    int to;  // -1 before the first entry, n after entry n
    const char* levels;
  } moves[] = {{2, -1, "Name,Active,Kind"},
               {0, 2, "Active,Kind,Name"},
               {1, 0, "Active,Kind,Name"},
               {1, 1, "Active,Kind,Name"},
               {0, 1, "Kind,Active,Name"}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.levels);
    const std::vector<QRect> rects = box.EntryRects();
    const int x = m.to < 0 ? rects[0].left() + 2 : rects[size_t(m.to)].right() + 4;
    drag(m.entry, QPoint(x, box.height() / 2));
    EXPECT_EQ(levels(), m.levels);
    EXPECT_EQ(box.DraggedEntry(), -1);
  }
  // A press that does not move far enough is no drag.
  const QPoint first = box.EntryRects()[0].center();
  QTest::mousePress(&box, Qt::LeftButton, {}, first);
  QTest::mouseMove(&box, first + QPoint(1, 0));
  EXPECT_EQ(box.DraggedEntry(), -1);
  QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(first.x() + 1, box.height() + 40));
  EXPECT_EQ(levels(), "Kind,Active,Name");

  // Out of the box, down onto the rows: the column is ungrouped and back at its section.
  drag(0, QPoint(box.EntryRects()[0].center().x(), box.height() + 40));
  EXPECT_EQ(levels(), "Active,Name");
  EXPECT_EQ(kind->GroupIndex, -1);
  std::vector<TvqPropertyColumn*> rest = grid.VisibleColumns();
  std::erase(rest, active);
  std::erase(rest, name);
  EXPECT_EQ(model.SectionOf(kind), int(std::find(rest.begin(), rest.end(), kind) - rest.begin()));
  drag(1, QPoint(-30, 5));
  drag(0, QPoint(box.width() + 10, 5));
  EXPECT_EQ(levels(), "");
  EXPECT_EQ(model.SectionOf(kind), kindSection);
  EXPECT_EQ(model.columnCount(), int(grid.VisibleColumns().size()));
}

TEST_F(ObjectGridView, TheViewShowsGroupFooters) {
  samples_[0]->FActive = samples_[2]->FActive = true;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.GroupFooters = true;
  grid.AllowFixColumns = true;
  grid.SetObjects(objects_);
  grid.PinColumn(grid.FindPropertyColumn("Name"));
  std::unique_ptr<QWidget> widget(CreateObjectGridView(grid));
  auto* view = static_cast<TvqObjectGridView*>(widget.get());
  TvqObjectGridItemModel& model = view->Model();
  view->resize(900, 300);
  view->show();
  grid.GroupBy(grid.FindPropertyColumn("Active"), 0);
  for (const TvqGridGroup& g : grid.Groups()) grid.SetGroupExpanded(g, true);
  QApplication::processEvents();
  // [False] Apple banana {2} [True] pear fig {2}
  ASSERT_EQ(model.rowCount(), 8);
  const auto text = [&](int row, int column) { return model.index(row, column).data().toString().toStdString(); };
  for (int footer : {3, 7}) {
    SCOPED_TRACE(footer);
    ASSERT_NE(model.FooterAt(footer), nullptr);
    EXPECT_EQ(text(footer, 0), "Count: 2");
    EXPECT_EQ(text(footer, 1), "");
    EXPECT_EQ(model.DataRow(footer), -1);
    EXPECT_EQ(model.GroupAt(footer), nullptr);
    EXPECT_EQ(model.flags(model.index(footer, 1)), Qt::NoItemFlags);
    EXPECT_EQ(view->columnSpan(footer, 0), 1);
    EXPECT_FALSE(model.setData(model.index(footer, 0), "x", Qt::EditRole));
  }
  EXPECT_EQ(model.FooterAt(2), nullptr);
  // The cursor passes over a footer: down from banana lands on the True group row.
  view->setFocus();
  view->setCurrentIndex(model.index(2, 1));
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(view->currentIndex().row(), 4);
  EXPECT_NE(model.GroupAt(4), nullptr);
  EXPECT_TRUE(uitest::SaveScreenshot(*view, "grid_grouped_footers"));
  // Footers off: the view drops them at the next change.
  grid.GroupFooters = false;
  grid.RefreshRows();
  QApplication::processEvents();
  EXPECT_EQ(model.rowCount(), 6);
}

}  // namespace
}  // namespace vq::test
