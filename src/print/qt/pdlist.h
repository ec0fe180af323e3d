// TPDList, the page view widget of the layout designer: shows one container
// of a layout as a grid of character cells with its bands and memos, and
// hands mouse and keys to the headless TPDListModel that does the editing.
#pragma once

#include <QCursor>
#include <QImage>
#include <QWidget>

#include "print/pdview.h"

namespace vq {

class TPDList : public QWidget {
 public:
  explicit TPDList(QWidget* parent = nullptr);

  TPDListModel& Model() { return model_; }
  void SetContainer(TPDContainer* container);
  // Zoom in percent; the font has Scale × 12 / 100 points.
  void SetScale(int scale);
  int Scale() const { return scale_; }
  // The family of the view's fixed-pitch font (the owner's layout font).
  void SetFontFamily(const QString& family);
  // Cell width and row height from the font, and the widget's size.
  void UpdateMetrics();
  // The view as it is drawn now.
  QImage Render();
  // On a form being designed the view shows a button face only.
  void SetDesignTime(bool designTime);
  // A cursor shown in idle mode instead of the zone cursors; null for none.
  void SetUserCursor(const QCursor* cursor);
  QCursor CursorOf(TPDCursor cursor) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Draw(QPainter& painter);
  TPDListModel model_;
  QImage bitmap_;
  int scale_ = 100;
  QString family_ = QStringLiteral("DejaVu Sans Mono");
  QCursor userCursor_;
};

}  // namespace vq
