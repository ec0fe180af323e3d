// The hourglass for a scope, when there is an application to show it: set
// on construction, taken back on the way out, an exception's way included.
#pragma once

#include <QApplication>

namespace vq {

class TWaitCursor {
 public:
  TWaitCursor() : on_(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    if (on_) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TWaitCursor() {
    if (on_) QApplication::restoreOverrideCursor();
  }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  bool on_;
};

}  // namespace vq
