// The thin Qt view of a reference editor window: the rows of the current
// tab in a list, the inspector beside them, the window messages delivered as
// Qt custom events of the same numbers, and the two notification timers at
// the intervals the controller's counters ask for. GUI thread only.
#pragma once

#include <QWidget>

class QListWidget;
class QTimer;

namespace vq {

class TfmRefEdit;
class tvqObjectInspector;

class TfmRefEditView : public QWidget {
  Q_OBJECT
 public:
  // Shows controller, which must outlive the view; takes over its messages.
  explicit TfmRefEditView(TfmRefEdit& controller, QWidget* parent = nullptr);
  ~TfmRefEditView() override;

  TfmRefEdit& Controller() { return controller_; }
  QListWidget* List() const { return list_; }
  // Rebuilds the rows and the caption from the controller.
  void Reload();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Tick(QTimer* timer, bool updates);
  void StartTimers();

  TfmRefEdit& controller_;
  QListWidget* list_;
  tvqObjectInspector* inspector_;
  QTimer* updatesTimer_;
  QTimer* inspectTimer_;
  bool reloading_ = false;
};

}  // namespace vq
