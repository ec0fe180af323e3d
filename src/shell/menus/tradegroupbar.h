// The "Trade Group" tool bar of the reference-book menu: a combo of the
// trade groups whose choice goes to every open goods editor, and the
// "Included Only" and schedule switches of the active one. The bar shows
// while the active window is such an editor and the show option is on.
#pragma once

#include <cstdint>

#include <QObject>

class QAction;
class QComboBox;
class QToolBar;

namespace vq {

class TfmMain;
class TfmRefTGObjects;

class TTradeGroupBar : public QObject {
  Q_OBJECT
 public:
  explicit TTradeGroupBar(TfmMain& frame);

  QToolBar* Bar() const { return bar_; }
  QComboBox* Combo() const { return combo_; }
  QAction* IncludedOnlyAction() const { return included_; }
  QAction* ScheduleAction() const { return schedule_; }
  QAction* ShowAction() const { return show_; }

  // The combo lists "(none)" and the trade groups by name.
  void FillGroups();
  // The trade-group editor of the active window; null for any other.
  TfmRefTGObjects* ActiveEditor() const;
  // The combo's group to every open trade-group editor.
  void ApplyTradeGroup(int32_t ident);
  // The states from the active editor; the bar's visibility.
  void UpdateState();

 private:
  TfmMain& frame_;
  QToolBar* bar_ = nullptr;
  QComboBox* combo_ = nullptr;
  QAction* included_ = nullptr;
  QAction* schedule_ = nullptr;
  QAction* show_ = nullptr;
  bool updating_ = false;
};

}  // namespace vq
