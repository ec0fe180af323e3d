// An MDI child that shows another program's top-level window (a plug-in
// form, a window posted to the open-window endpoint) in its client panel,
// sized with it. Closing the view asks that program once to close its
// window; when the program destroys the window first, the view closes
// itself and asks nothing. GUI thread only.
#pragma once

#include <cstdint>

#include <QWidget>

namespace vq {

class IForeignWindows;

class TfmEmbeddedWindowView : public QWidget {
  Q_OBJECT
 public:
  // windows must outlive the view.
  TfmEmbeddedWindowView(IForeignWindows& windows, QWidget* parent = nullptr);
  ~TfmEmbeddedWindowView() override;

  // Shows handle in the panel (once per view).
  void Embed(uint64_t handle);
  // The embedded window; 0 once it is gone or the view closed.
  uint64_t Handle() const { return handle_; }
  // The panel the window fills.
  QWidget* Panel() const { return pnlMain_; }
  // The widget that holds the window; null before Embed.
  QWidget* Container() const { return container_; }
  // Its program destroyed the window: forget it and close the view (queued).
  void EmbeddedDestroyed();
  // Room for a form of the usual size: the foreign window gives no hint.
  QSize sizeHint() const override { return QSize(640, 480); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  IForeignWindows& windows_;
  QWidget* pnlMain_;
  QWidget* container_ = nullptr;
  uint64_t handle_ = 0;
  bool closing_ = false;
};

}  // namespace vq
