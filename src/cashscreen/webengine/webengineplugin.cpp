// A browser plug-in over Qt WebEngine. Each handle owns one page shown in a
// widget that never reaches the screen; after every change the widget is
// grabbed and the frame goes to the host's callback as "BM" bytes. Messages
// are the host's one-line XML; runs on the host's GUI thread.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>

extern "C" {
typedef int (*TBMPLibCallback)(int handle, char* buffer, int length);
}

namespace {

// How often a live page is grabbed; only a changed frame is sent.
constexpr int kFrameMs = 100;

struct TBrowser {
  int Handle = 0;
  std::unique_ptr<QWebEngineView> View;
  std::unique_ptr<QTimer> Timer;
  QImage Last;
};

TBMPLibCallback gCallback = nullptr;
int gNextHandle = 0;
std::map<int, std::unique_ptr<TBrowser>>& Browsers() {
  static std::map<int, std::unique_ptr<TBrowser>> browsers;
  return browsers;
}

void SendFrame(TBrowser& browser) {
  if (!gCallback) return;
  const QImage frame = browser.View->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (frame.isNull() || frame == browser.Last) return;
  browser.Last = frame;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  frame.save(&buffer, "BMP");
  gCallback(browser.Handle, bytes.data(), static_cast<int>(bytes.size()));
}

// The widget that takes the page's input.
QWidget* InputTarget(TBrowser& browser) {
  QWidget* target = browser.View->focusProxy();
  return target ? target : browser.View.get();
}

Qt::Key QtKeyOf(int virtualKey) {
  if (virtualKey >= '0' && virtualKey <= '9') return static_cast<Qt::Key>(Qt::Key_0 + virtualKey - '0');
  if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + virtualKey - 'A');
  switch (virtualKey) {
    case 8:
      return Qt::Key_Backspace;
    case 9:
      return Qt::Key_Tab;
    case 13:
      return Qt::Key_Return;
    case 27:
      return Qt::Key_Escape;
    case 32:
      return Qt::Key_Space;
    case 37:
      return Qt::Key_Left;
    case 38:
      return Qt::Key_Up;
    case 39:
      return Qt::Key_Right;
    case 40:
      return Qt::Key_Down;
    case 46:
      return Qt::Key_Delete;
    default:
      return Qt::Key_unknown;
  }
}

void Key(TBrowser& browser, const std::string& type, int key, int modifiers) {
  Qt::KeyboardModifiers qt;
  if (modifiers & 2) qt |= Qt::ShiftModifier;
  if (modifiers & 4) qt |= Qt::ControlModifier;
  QWidget* target = InputTarget(browser);
  if (type == "KT_CHAR") {
    // Characters come after their key-down; Enter's character adds nothing.
    if (key < 0x20) return;
    const QString text(QChar(static_cast<char16_t>(key)));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, qt, text);
    QCoreApplication::sendEvent(target, &press);
    return;
  }
  const Qt::Key qtKey = QtKeyOf(key);
  const QString text = key >= 'A' && key <= 'Z' ? QString(QChar(key + 32)) : key == 13 ? QString("\r") : QString();
  QKeyEvent event(type == "KT_KEYUP" ? QEvent::KeyRelease : QEvent::KeyPress, qtKey, qt, text);
  QCoreApplication::sendEvent(target, &event);
}

// Off screen the page's compositor takes no pointer input from the widget:
// the click goes to the page as a DOM click at that point.
void Click(TBrowser& browser, int x, int y) {
  const QString script = QString(
                             "(function(){var e=document.elementFromPoint(%1,%2)||document.body||document;"
                             "e.dispatchEvent(new MouseEvent('click',{bubbles:true,cancelable:true,view:window,"
                             "clientX:%1,clientY:%2}));})()")
                             .arg(x)
                             .arg(y);
  browser.View->page()->runJavaScript(script);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int BMPInitBitmap(TBMPLibCallback callback) {
  // Without shared drawing contexts (set before the application was made) the browser cannot start.
  if (!QApplication::instance() || !QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) return -1;
  gCallback = callback;
  auto browser = std::make_unique<TBrowser>();
  browser->Handle = gNextHandle++;
  browser->View = std::make_unique<QWebEngineView>();
  browser->View->setAttribute(Qt::WA_DontShowOnScreen);
  browser->View->resize(320, 240);
  browser->View->show();
  browser->View->activateWindow();
  browser->View->setFocus();
  browser->Timer = std::make_unique<QTimer>();
  TBrowser* raw = browser.get();
  QObject::connect(browser->Timer.get(), &QTimer::timeout, [raw] { SendFrame(*raw); });
  browser->Timer->start(kFrameMs);
  const int handle = browser->Handle;
  Browsers()[handle] = std::move(browser);
  return handle;
}

__attribute__((visibility("default"))) int BMPBitmapActn(int handle, const char* message) {
  auto found = Browsers().find(handle);
  if (found == Browsers().end() || message == nullptr) return -1;
  TBrowser& browser = *found->second;
  pugi::xml_document doc;
  if (!doc.load_string(message)) return -1;
  const pugi::xml_node root = doc.document_element();
  const std::string name = root.name();
  if (name == "MouseClick") {
    Click(browser, root.child("MouseX").text().as_int(), root.child("MouseY").text().as_int());
  } else if (name == "WindowSize") {
    browser.View->resize(root.child("WndSzX").text().as_int(), root.child("WndSzY").text().as_int());
  } else if (name == "LoadWEBURL") {
    browser.View->load(QUrl(QString::fromUtf8(root.child("WEBURL").text().get())));
  } else if (name == "KeyPress") {
    Key(browser, root.attribute("keyType").as_string(), root.attribute("key").as_int(),
        root.attribute("modifiers").as_int());
  } else if (name == "JavaScript") {
    browser.View->page()->runJavaScript(QString::fromUtf8(root.text().get()));
  } else if (name == "Destroy") {
    browser.Timer->stop();
  } else {
    return -1;
  }
  return 0;
}

__attribute__((visibility("default"))) int BMPBitmapDone(int handle) {
  auto found = Browsers().find(handle);
  if (found == Browsers().end()) return -1;
  found->second->Timer->stop();
  // The view may still be inside one of its own signals: it goes from the event loop.
  found->second->View.release()->deleteLater();
  Browsers().erase(found);
  return -1;
}
}
