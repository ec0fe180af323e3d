// The hall-plan designer's window: one MDI child per plan with the palette
// of tables still to place, the map, and the edit and view actions. A table
// is placed by arming it in the palette and clicking the map, or by dropping
// it from a reference editor. GUI thread only.
#pragma once

#include <QPoint>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "designers/hallplan/hallplandesign.h"
#include "ui/mdiform.h"

class QAction;
class QScrollArea;
class QSplitter;
class QToolBar;

namespace vq {

class TButtonPanelWidget;
class THallPlanInspector;
struct THallPaletteEvents;
struct THallPaletteObject;
class TReferentItem;
class TScreenHostWidget;
class TvqFormComponent;
class TvqPropertiesStore;

class TfmHallPlan : public TMdiForm {
  Q_OBJECT
 public:
  explicit TfmHallPlan(std::unique_ptr<IHallPlanStore> store, QWidget* parent = nullptr);
  ~TfmHallPlan() override;

  THallPlanDesign& Design() { return *design_; }
  void SetPlan(THallPlan* plan) { design_->SetPlan(plan); }
  QToolBar* GetOwnToolBar() const override { return toolbar_; }
  // The window open on the plan; null when none.
  static TfmHallPlan* FindOpen(const THallPlan* plan);

  // The paged palette: the table groups with tables to place, or one
  // group's sub-groups and tables after a "Back" button.
  TButtonPanelWidget* Palette() const { return palette_.get(); }
  // The captions of the level shown, and pressing the entry of a caption
  // (false when none shows it).
  std::vector<std::string> PaletteCaptions() const;
  bool PressPalette(const std::string& caption);
  // The widget that shows the map panel.
  TScreenHostWidget* Host() const { return host_; }
  THallPlanInspector& Inspector() const { return *inspector_; }
  // The table a press on the map places; arming one of them (null disarms).
  Tvq7Table* ArmedTable() const { return armed_; }
  void ArmTable(Tvq7Table* table);
  void RefreshPalette();
  // A press on the map at panel coordinates: places the armed table.
  bool PlaceArmedAt(int x, int y);

  QAction* aSave = nullptr;
  QAction* aUndo = nullptr;
  QAction* aDelete = nullptr;
  QAction* aClearAll = nullptr;
  QAction* aShowFrames = nullptr;
  QAction* aShowTouch = nullptr;
  // Stored with the others, offered nowhere.
  QAction* aShowGrid = nullptr;

  // The inspector pane's width.
  int OIWidth() const;
  void SetOIWidth(int width);
  // The kept view switches and the inspector's width from "user.ini", once
  // the window has its place; and back.
  void RestoreSettings();
  void StoreSettings();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // 9779 (interface language) and 9780 (alternative data language): the
  // caption, the palette and the inspector's rows again.
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateState();
  void PalettePressed(THallPaletteObject* entry);
  // A press on a table's button of the palette, moved and released over the
  // map, places the table there; the palette still handles the press itself.
  bool PaletteMouse(QEvent* event);
  // The group whose level is shown; null at the top.
  TReferentItem* LevelNode() const;
  void ShowLevel(int pageStart);

  std::unique_ptr<THallPlanDesign> design_;
  QToolBar* toolbar_ = nullptr;
  std::unique_ptr<TButtonPanelWidget> palette_;
  // The entries of the level shown, each behind an object the panel can hold.
  std::vector<std::unique_ptr<TObject>> shown_;
  // The idents of the groups opened, the level shown last.
  std::vector<std::int32_t> levels_;
  std::unique_ptr<THallPaletteEvents> paletteEvents_;
  QScrollArea* scroller_ = nullptr;
  TScreenHostWidget* host_ = nullptr;
  std::unique_ptr<THallPlanInspector> inspector_;
  QSplitter* splMain_ = nullptr;
  std::unique_ptr<TvqFormComponent> storeComponent_;
  TvqPropertiesStore* store_ = nullptr;
  Tvq7Table* armed_ = nullptr;
  // The table whose palette button was pressed (0: none), where, and
  // whether the pointer has left the press's spot since.
  struct TPaletteDrag {
    std::int32_t Table = 0;
    QPoint From;
    bool Moved = false;
  };
  TPaletteDrag paletteDrag_;
};

// Brings the window of the plan forward, or opens one in the main frame
// (a top-level window without one). Null for no plan.
TfmHallPlan* EditHallPlan(THallPlan* plan);

}  // namespace vq
