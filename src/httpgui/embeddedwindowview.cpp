#include "httpgui/embeddedwindowview.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

#include "httpgui/foreignwindows.h"

namespace vq {

TfmEmbeddedWindowView::TfmEmbeddedWindowView(IForeignWindows& windows, QWidget* parent)
    : QWidget(parent), windows_(windows), pnlMain_(new QWidget(this)) {
  setObjectName("fmEmbeddedWindowView");
  pnlMain_->setObjectName("pnlMain");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlMain_);
  auto* panelLayout = new QVBoxLayout(pnlMain_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
}

TfmEmbeddedWindowView::~TfmEmbeddedWindowView() = default;

void TfmEmbeddedWindowView::Embed(uint64_t handle) {
  if (container_ != nullptr) return;
  handle_ = handle;
  container_ = windows_.Embed(handle, pnlMain_);
  pnlMain_->layout()->addWidget(container_);
}

void TfmEmbeddedWindowView::EmbeddedDestroyed() {
  if (closing_) return;
  handle_ = 0;
  // Closed from the event loop, as a posted close would be: the caller may
  // still be inside the window system's event delivery.
  QTimer::singleShot(0, this, [this] {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      sub->close();
    else
      close();
  });
}

void TfmEmbeddedWindowView::closeEvent(QCloseEvent* event) {
  closing_ = true;
  hide();
  if (handle_ != 0) {
    windows_.SendClose(handle_);
    handle_ = 0;
  }
  event->accept();
}

}  // namespace vq
