// X11 windows of other programs over the Qt application's own xcb connection.
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "httpgui/foreignwindows.h"

namespace vq {

namespace {

template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
  TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class TX11Windows : public IForeignWindows, public QAbstractNativeEventFilter {
 public:
  explicit TX11Windows(xcb_connection_t* connection) : c_(connection) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~TX11Windows() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool IsWindow(uint64_t handle) override {
    if (handle == 0 || handle > UINT32_MAX) return false;
    const auto window = static_cast<xcb_window_t>(handle);
    xcb_generic_error_t* error = nullptr;
    TReply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), &error), &std::free);
    std::free(error);
    return reply != nullptr;
  }

  QWidget* Embed(uint64_t handle, QWidget* parent) override {
    const auto window = static_cast<xcb_window_t>(handle);
    QWindow* foreign = QWindow::fromWinId(static_cast<WId>(window));
    QWidget* container = QWidget::createWindowContainer(foreign, parent);
    // Its end reaches us as DestroyNotify: add the structure events to
    // whatever this connection already selected on the window.
    TReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr), &std::free);
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
    // A press inside activates the view, as a click does in any window of
    // the frame: its program selects the presses itself, so they come to
    // this connection through a passive grab, held until each press is
    // handed on unchanged (replayed).
    xcb_grab_button(c_, 1, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                    XCB_NONE, XCB_BUTTON_INDEX_ANY, XCB_MOD_MASK_ANY);
    xcb_flush(c_);
    watched_.insert(window);
    return container;
  }

  void SendClose(uint64_t handle) override {
    const auto window = static_cast<xcb_window_t>(handle);
    if (protocols_ == XCB_ATOM_NONE) {
      protocols_ = Atom(c_, "WM_PROTOCOLS");
      deleteWindow_ = Atom(c_, "WM_DELETE_WINDOW");
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols_;
    event.data.data32[0] = deleteWindow_;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS) {
      const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
      if (watched_.count(press->event) == 0) return false;
      // The pointer stays frozen until the press goes on to the window's program.
      xcb_allow_events(c_, XCB_ALLOW_REPLAY_POINTER, press->time);
      xcb_flush(c_);
      OnMouseActivated(press->event);
      return true;
    }
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
    // Structure and substructure selections both report it: once is enough.
    if (watched_.erase(window) != 0) OnDestroyed(window);
    return false;
  }

 private:
  xcb_connection_t* c_;
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
  std::set<xcb_window_t> watched_;
};

class TNoForeignWindows : public IForeignWindows {
 public:
  bool IsWindow(uint64_t) override { return false; }
  QWidget* Embed(uint64_t, QWidget* parent) override { return new QWidget(parent); }
  void SendClose(uint64_t) override {}
};

}  // namespace

std::unique_ptr<IForeignWindows> MakePlatformForeignWindows() {
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    if (xcb_connection_t* connection = x11->connection()) return std::make_unique<TX11Windows>(connection);
  return std::make_unique<TNoForeignWindows>();
}

}  // namespace vq
