// Drags between editor windows on Qt: a drag starts from the selected rows
// (or tree groups) of one window's view, carries only this instance's token
// (the items are the program's one drag list), and drops on another
// window's tree or list as the drop rules say, with the drop kind's cursor;
// a tree node under the mouse expands after 1,000 ms and a tab after 500 ms
// becomes current, on the program's clock. GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>

class QMimeData;
class QTimer;

namespace vq {

class TfmRefEditView;
class TRefEditDrops;
class TDragTimers;
class TReferentItem;
enum class TDropSpot : uint8_t;

class TRefEditDragBinder : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kMimeType = "application/x-vq7-refedit-drag";

  // Takes over the drags and drops of the view's tree, list and tab bar;
  // a child of the view.
  explicit TRefEditDragBinder(TfmRefEditView& view);
  ~TRefEditDragBinder() override;

  // The data of a drag of the list's selected rows (the tree's selected
  // groups with fromTree): the pending edits go first; null when refused.
  QMimeData* StartDrag(bool fromTree);
  // Whether data is a drag of this program instance.
  static bool IsOwnDrag(const QMimeData* data);
  // The cursor number the last drag-over showed (-3001 for none).
  int LastCursor() const { return cursor_; }
  // Expands the node or switches the tab that is due (the timer's tick).
  void TimerTick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Files from outside the program over a list whose form takes them.
  bool IsFileDrop(TDropSpot spot, bool onTabs, const QMimeData* data) const;
  bool DragOver(TDropSpot spot, QObject* watched, QPoint pos);
  bool TabOver(QPoint pos);
  TReferentItem* TargetAt(TDropSpot spot, QPoint pos) const;
  void Leave();

  TfmRefEditView& view_;
  // The watched widgets, taken at installation: the filter compares with
  // these and never asks the view, whose destruction sends its children's
  // last events here after its own part is gone.
  QPointer<QWidget> tabBar_;
  QPointer<QWidget> treeViewport_;
  std::unique_ptr<TRefEditDrops> drops_;
  std::unique_ptr<TDragTimers> timers_;
  QTimer* tick_;
  QPoint pressed_;
  int cursor_ = -3001;
};

}  // namespace vq
