// The window bar of the MDI frame: one button per child window, like a task
// bar inside the program. A click brings the window forward, the active
// window's button stays pressed, a minimised window can be hidden instead
// and comes back by its button, and the owner may veto leaving the active
// window. The button layout is a headless calculation the tests check.
// GUI thread only.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <vector>

class QMainWindow;
class QMdiSubWindow;
class QMenu;
class QAction;
class QScrollBar;

class QTimer;

namespace vq {

// The width of the narrowest button slot besides ButtonSpace.
inline constexpr int kMDIBarMinButtonWidth = 21;

struct TMDIBarLayout {
  bool ScrollBarVisible = false;
  int ScrollMax = 0;
  int Rows = 0;
  int PerRow = 0;  // buttons per row
  int ButtonWidth = 0;
  int Top = 0;  // of the shown row
  struct Place {
    int X, Row;
  };
  std::vector<Place> Places;
};

// Lays n buttons out in rows for a bar of that client size: the scroll bar
// shows when a row cannot hold them all; a bar narrower than one slot still
// puts one button in each row.
TMDIBarLayout ArrangeMDIButtons(int n, int clientWidth, int clientHeight, int buttonSpace, int buttonHeight,
                                int maxButtonWidth, int scrollBarWidth);

class TMDIButton;

class TMDIBar : public QWidget {
  Q_OBJECT
 public:
  // The owner must exist and hold a QMdiArea as its central widget; raises
  // Exception "Owner must be TForm" or "FormStyle must be fsMDIForm".
  explicit TMDIBar(QMainWindow* owner);
  ~TMDIBar() override;

  int ButtonSpace() const { return buttonSpace_; }
  void SetButtonSpace(int value);  // clamped to 0..20
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int value);  // at least the minimum height
  int MaxButtonWidth() const { return maxButtonWidth_; }
  void SetMaxButtonWidth(int value);  // 20 or less becomes 21
  bool HideOnMinimize = true;
  // The menu the window list goes under (first nine windows); null for none.
  void SetWindowMenu(QMenu* menu);

  // (window being left, may leave): the owner's veto on leaving the active window.
  std::function<void(QMdiSubWindow*, bool&)> OnDeactivateQuery;
  std::function<void(QMdiSubWindow* activated, QMdiSubWindow* deactivated)> OnMDIChange;

  void AddButton(QMdiSubWindow* window);
  void RemoveButton(QMdiSubWindow* window);
  // Clicks the button of window's form; shows the window when it has none.
  void ShowForm(QWidget* form);
  QWidget* FindFormByHandle(QMdiSubWindow* window) const;
  void MinimizeAll();
  void CloseAll();
  // Hides the active window instead of minimising it.
  void HideActive();

  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TMDIButton* Button(int index) const { return buttons_[index]; }
  TMDIButton* PressedButton() const;
  const TMDIBarLayout& Layout() const { return layout_; }
  void Arrange();

  // Runs the deactivation query for a switch to target; false when vetoed.
  bool AskDeactivate(TMDIButton* target);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TMDIButton;
  void RebuildWindowMenu();
  // Takes b off the bar; window is its window's address, compared only (it
  // may be in its destruction already).
  void DropButton(TMDIButton* b, const void* window);
  void OnActivated(QMdiSubWindow* window);
  void ShowRow(int row);
  TMDIButton* ButtonOf(QMdiSubWindow* window) const;

  QPointer<QMdiArea> area_;
  // Kept apart so the event filter never calls into an area whose
  // destruction sends its children's last events here.
  QPointer<QWidget> viewport_;
  QScrollBar* scroll_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  std::vector<QAction*> menuActions_;
  std::vector<TMDIButton*> buttons_;
  TMDIBarLayout layout_;
  int buttonSpace_ = 4;
  int buttonHeight_ = 22;
  int minButtonHeight_ = 22;
  int maxButtonWidth_ = 140;
  QMdiSubWindow* lastActive_ = nullptr;
  // Set while a button brings its window forward (it asked the owner already).
  bool buttonActivating_ = false;
  friend class TMDIButton;
};

class TMDIButton : public QToolButton {
  Q_OBJECT
 public:
  TMDIButton(TMDIBar* bar, QMdiSubWindow* window);
  QMdiSubWindow* Window() const { return window_; }
  bool HiddenByMinimize = false;
  bool MayDeactivate = true;
  int Row = 0;

  // The bar's click: asks the owner, then brings the window forward.
  void Activate();
  // A drag hovering over a button that is not pressed starts a 500 ms timer
  // (when the pressed window may be left); when it fires with the drag still
  // over the button, the button's window comes to the front.
  static constexpr int kHoverDelayMs = 500;
  bool HoverTimerActive() const;
  void HoverTimerFired();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TMDIBar* bar_;
  QPointer<QMdiSubWindow> window_;
  QTimer* hoverTimer_;
  bool dragInside_ = false;
};

}  // namespace vq
