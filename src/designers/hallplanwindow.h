// The hall-plan designer's window: one MDI child per plan with the palette
// of tables still to place, the map, and the edit and view actions. A table
// is placed by arming it in the palette and clicking the map, or by dropping
// it from a reference editor. GUI thread only.
#pragma once

#include <memory>

#include "designers/hallplandesign.h"
#include "ui/mdiform.h"

class QAction;
class QListWidget;
class QScrollArea;
class QSplitter;
class QToolBar;

namespace vq {

class THallPlanInspector;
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

  // The palette's tables as shown, and arming one of them (null disarms).
  QListWidget* Palette() const { return palette_; }
  // The widget that shows the map panel.
  TScreenHostWidget* Host() const { return host_; }
  THallPlanInspector& Inspector() const { return *inspector_; }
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

  std::unique_ptr<THallPlanDesign> design_;
  QToolBar* toolbar_ = nullptr;
  QListWidget* palette_ = nullptr;
  QScrollArea* scroller_ = nullptr;
  TScreenHostWidget* host_ = nullptr;
  std::unique_ptr<THallPlanInspector> inspector_;
  QSplitter* pnlMain_ = nullptr;
  TvqFormComponent* storeComponent_ = nullptr;
  TvqPropertiesStore* store_ = nullptr;
  Tvq7Table* armed_ = nullptr;
};

// Brings the window of the plan forward, or opens one in the main frame
// (a top-level window without one). Null for no plan.
TfmHallPlan* EditHallPlan(THallPlan* plan);

}  // namespace vq
