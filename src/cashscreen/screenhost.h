// The one widget that shows a tree of cash-screen components: it paints the
// region Qt asks for through the components' visible rectangles, turns mouse
// events into the press/move/release/leave protocol, keeps the active
// control, turns keys into the components' key messages (Alt plus digits
// into one Alt code), delivers posted messages from the event loop and runs
// component timers on the kernel clock. GUI thread only.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include <QWidget>

#include "cashscreen/bcomps.h"
#include "cashscreen/qtcanvas.h"

class QTimer;

namespace vq {

class TScreenHostWidget : public QWidget, public TScreenHost {
 public:
  // Shows root (owned by the host) at its size.
  explicit TScreenHostWidget(std::unique_ptr<TVisualComponent> root, QWidget* parent = nullptr);
  ~TScreenHostWidget() override;

  TVisualComponent* Root() const { return root_.get(); }

  // TScreenHost
  void InvalidateRect(const TScreenRect& r) override;
  TVisualComponent* ActiveControl() const override { return active_; }
  bool SetActiveControl(TVisualComponent* control) override;
  void PostMessage(TVisualComponent* target, const TScreenMessage& message) override;
  void StartTimer(TVisualComponent* target, int id, int ms) override;
  void StopTimer(TVisualComponent* target, int id) override;
  void Forget(TVisualComponent* component) override;
  TScreenCanvas& MeasureCanvas() override { return measure_; }
  std::uint32_t HeldModifiers() const override;

  // Input in host coordinates and virtual-key codes, as the Qt events deliver it.
  void MousePress(int x, int y);
  void MouseMove(int x, int y);
  void MouseRelease(int x, int y);
  // modifiers: kKeyDataShift and kKeyDataCtrl while those keys are held.
  void Key(int key, bool alt, bool press, std::uint32_t modifiers = 0);
  // Delivers the queued messages now.
  void DeliverPosted();
  // Fires every timer whose time has come on the kernel clock.
  void RunDueTimers();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // The program's language changed: every component of the tree hears it
  // (9779), the children before their parent.
  bool event(QEvent* event) override;

 private:
  struct Posted {
    TVisualComponent* Target;
    TScreenMessage Message;
  };
  struct Timer {
    TVisualComponent* Target;
    int Id;
    int Period;
    std::int64_t Due;
  };
  std::unique_ptr<TVisualComponent> root_;
  TVisualComponent* active_ = nullptr;
  TVisualComponent* captured_ = nullptr;
  bool capturedLeft_ = false;
  std::deque<Posted> posted_;
  std::vector<Timer> timers_;
  QTimer* ticker_ = nullptr;
  TQtMeasureCanvas measure_;
};

// The virtual-key code of a Qt key (digits on the keypad 96..105), 0 for none.
int VirtualKeyOf(int qtKey, bool keypad);

}  // namespace vq
