#include "ui_fixture.h"

#include <QDir>
#include <QPixmap>

namespace vq::uitest {

bool SaveScreenshot(QWidget& widget, const std::string& name) {
  QDir().mkpath("screenshots");
  if (!widget.isVisible()) widget.adjustSize();
  return widget.grab().save(QString::fromStdString("screenshots/" + name + ".png"));
}

}  // namespace vq::uitest
