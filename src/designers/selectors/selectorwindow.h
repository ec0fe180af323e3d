// The selector designer's window: one MDI child per group, operation and
// parameter (or per selector), with the palette of items still to place, a
// tab per page over the design area, and the edit, page and grid commands.
// Everything it does goes through the headless TSelectorDesign. GUI thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "designers/selectors/selectordesign.h"
#include "ui/mdiform.h"

class QAction;
class QMenu;
class QTabBar;
class QTimer;
class QToolBar;

namespace vq {

// The page as the surface paints it, with the selection handles on top.
class TButtonPanelWidget;
struct TPaletteEvents;
class TSelectorInspector;
class TvqFormComponent;
class TvqPropertiesStore;

class TSelectorDesignArea : public QWidget {
  Q_OBJECT
 public:
  TSelectorDesignArea(TSelectorDesign& design, QWidget* parent);
  void Refresh();
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TSelectorDesign& design_;
  QImage picture_;
};

class TfmSelEditor : public TMdiForm {
  Q_OBJECT
 public:
  explicit TfmSelEditor(std::unique_ptr<ISelectorStore> store, QWidget* parent = nullptr);
  ~TfmSelEditor() override;

  TSelectorDesign& Design() { return *design_; }
  QToolBar* GetOwnToolBar() const override { return toolbar_; }
  QTabBar* Tabs() const { return tabs_; }
  // The alignment palette at the palette's right: lines the selection up
  // with its first component.
  QWidget* AlignPalette() const { return alignPalette_; }
  // The palette: the root level (item kinds, "Service", "Components") or one
  // group's entries after a "Back" button.
  TButtonPanelWidget* Palette() const { return palette_; }
  // Presses the palette button of that caption; false when none shows it.
  bool PressPalette(const std::string& caption);
  // The picture of a group of items (the image of its first item's class),
  // kept from the first request that finds one.
  IPtr<tNewReusableBitmap> GroupPicture(const TPaletteEntry& group);
  TSelectorDesignArea* Area() const { return area_; }
  TSelectorInspector& Inspector() const { return *inspector_; }
  QAction* Action(const std::string& name) const;
  void SetReadOnly(bool value);
  // Blinks on the program clock; the window's timer calls it every second.
  void TimerTick();
  // The kept settings (grid, snapping, "Show Objects Once", the inspector's
  // width) from "user.ini", once the window has its place; and back.
  void RestoreSettings();
  void StoreSettings();
  // Reference items dragged over tab index (-1: none): a tab other than the
  // current one is shown after half a second (tmrTabDrag).
  void DragOverTab(int index);
  int DraggedTab() const { return dragTab_; }
  void TabDragTimer();

  // The open editor of the group, operation and parameter (any operation
  // with single set: the one whose current page is selector); null when none.
  static TfmSelEditor* FindOpen(const TSelectorGroup* group, std::int32_t operation, std::int32_t parameter);
  static TfmSelEditor* FindOpenOn(const TSelectorGroup* group, const TSelector* selector);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // 9779 (interface language) and 9780 (alternative data language): the
  // caption, the palette and the inspector's rows again.
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* Add(const char* name, const char* caption, void (TfmSelEditor::*handler)());
  void UpdateState();
  void UpdatePages();
  void UpdatePalette();
  void UpdateGridSteps();
  void SelectionChanged();
  void CreateStore(QWidget* pnlProps);
  void PalettePressed(TObject* object);

  void ClearAll();
  void PlaceAll();
  void Save();
  void Undo();
  void NewPage();
  void DeletePage();
  void DefaultButtons();
  void DeleteSelected();
  void BringToFront();
  void SendToBack();
  void AddGridStep();
  void RemoveGridStep();

  std::unique_ptr<TSelectorDesign> design_;
  QToolBar* toolbar_ = nullptr;
  TButtonPanelWidget* palette_ = nullptr;
  QWidget* alignPalette_ = nullptr;
  QTabBar* tabs_ = nullptr;
  TSelectorDesignArea* area_ = nullptr;
  std::unique_ptr<TSelectorInspector> inspector_;
  TvqFormComponent* storeComponent_ = nullptr;
  TvqPropertiesStore* store_ = nullptr;
  QMenu* gridMenu_ = nullptr;
  QTimer* timer_ = nullptr;
  QTimer* tabDragTimer_ = nullptr;
  int dragTab_ = -1;
  std::map<std::string, QAction*> actions_;
  // The entries of the level shown, each behind an object the panel can hold.
  std::vector<std::unique_ptr<TObject>> shown_;
  // The group whose entries are shown; none at the root.
  std::unique_ptr<TPaletteEntry> openGroup_;
  bool updatingTabs_ = false;
  std::map<TTradeObj, IPtr<tNewReusableBitmap>> groupPictures_;
  std::unique_ptr<TPaletteEvents> paletteEvents_;
};

// Opens (or brings forward) the editor on the group's pages of the operation
// and parameter: 588 without model size; null for an operation without a
// parameter collection or when the user cancels the first page.
TfmSelEditor* EditSelectorPages(TSelectorGroup* group, std::int32_t operation, std::int32_t parameter, bool readOnly);
// The editor on the selector's pages, else on the selector alone, with its page current.
TfmSelEditor* EditSelector(TSelectorGroup* group, TSelector* selector, bool readOnly);

}  // namespace vq
