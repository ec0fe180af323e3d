// The thin Qt window of a usage form: the pivot bar (a combo of the pivot
// items, indented by depth) and the restaurant selector (an inspector of
// the form's TRestaurantSelectItem) above the editor window's own view.
// GUI thread only.
#pragma once

#include <QWidget>
#include <memory>

class QComboBox;

namespace vq {

class TfmFilters;
class TfmRefEditView;
class TvqInspectorModel;
class tvqObjectInspector;

class TfmFiltersWindow : public QWidget {
  Q_OBJECT
 public:
  // Shows form, which must outlive the window.
  explicit TfmFiltersWindow(TfmFilters& form, QWidget* parent = nullptr);
  ~TfmFiltersWindow() override;

  QComboBox* PivotCombo() const { return pivot_; }
  tvqObjectInspector* RestaurantInspector() const { return restaurant_; }
  TfmRefEditView* View() const { return view_; }
  // The pivot items, the selector and the view again.
  void Reload();

 private:
  void ChoosePivot(int index);
  // aPivotAction (Ctrl+P): the pivot combo focused, its list opened or closed.
  void TogglePivotList();
  void FitRestaurantInspector();

  TfmFilters& form_;
  std::unique_ptr<TvqInspectorModel> restaurantModel_;
  QComboBox* pivot_;
  tvqObjectInspector* restaurant_;
  TfmRefEditView* view_;
  bool filling_ = false;
};

}  // namespace vq
