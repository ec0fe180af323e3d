// The keyboard picture on screen: a thin scroll area over the headless
// TvqKbdPanel that paints it, scrolls it, turns mouse presses and keys into
// selections and starts and takes drags of keys. GUI thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <functional>

class QMimeData;

namespace vq {

class TvqKbdPanel;
class TvqKbdItem;

// The drag of a key within the picture carries its key object under this type.
inline constexpr const char* kKbdKeyMimeType = "application/x-vq-kbd-key";

class TvqKbdPanelView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // The view paints panel, which must outlive it.
  explicit TvqKbdPanelView(TvqKbdPanel& panel, QWidget* parent = nullptr);
  ~TvqKbdPanelView() override;

  TvqKbdPanel& Panel() const { return panel_; }
  // Whether a drop of the key dragged (source key object) may land on target.
  std::function<bool(int32_t source, TvqKbdItem* target)> OnDragOver;
  // A key (source key object) was dropped on target; alternative when Alt was held.
  std::function<void(int32_t source, TvqKbdItem* target, bool alternative)> OnDragDrop;
  // Drags of other data (items of the editor windows): whether a drop on
  // target may happen (target null: whether the data is taken at all), and
  // the drop itself.
  std::function<bool(const QMimeData* data, TvqKbdItem* target)> OnDataDragOver;
  std::function<void(const QMimeData* data, TvqKbdItem* target, bool alternative)> OnDataDrop;
  // The key under a viewport point; null when none.
  TvqKbdItem* ItemAtPoint(const QPoint& point) const;
  // Scroll bars from the panel's content size and the viewport.
  void UpdateScrollBars();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool syncing_ = false;
  TvqKbdPanel& panel_;
  QPoint pressed_;
  bool pressedLeft_ = false;
};

}  // namespace vq
