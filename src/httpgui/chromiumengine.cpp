#include "httpgui/chromiumengine.h"
#include "ui/qtext.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace vq {

namespace {

// A <base> element right after <head>, so the page's relative links resolve
// against base.
std::string WithBase(const std::string& html, const std::string& base) {
  if (base.empty()) return html;
  const std::string element = "<base href=\"" + base + "\">";
  const size_t head = html.find("<head>");
  if (head == std::string::npos) return element + html;
  std::string out = html;
  out.insert(head + 6, element);
  return out;
}

}  // namespace

TChromiumEngine::TChromiumEngine(std::string program, std::string profile, int width, int height, QObject* parent)
    : QObject(parent), program_(std::move(program)), profile_(std::move(profile)), width_(width), height_(height) {}

TChromiumEngine::~TChromiumEngine() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (toBrowser_ >= 0) close(toBrowser_);
  if (fromBrowser_ >= 0) close(fromBrowser_);
}

bool TChromiumEngine::Start() {
  if (pid_ > 0) return true;
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return false;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return false;
  }
  std::vector<std::string> args = {program_,
                                   "--headless",
                                   "--disable-gpu",
                                   "--remote-debugging-pipe",
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--hide-scrollbars",
                                   "--user-data-dir=" + profile_,
                                   "--window-size=" + std::to_string(width_) + "," + std::to_string(height_)};
  // Chromium's sandbox refuses to run as root.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("about:blank");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The DevTools pipe: the browser reads fd 3 and writes fd 4.
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 3);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 4);
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull >= 0) posix_spawn_file_actions_adddup2(&actions, devNull, 2);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (devNull >= 0) close(devNull);
  close(toChild[0]);
  close(fromChild[1]);
  if (rc != 0) {
    close(toChild[1]);
    close(fromChild[0]);
    return false;
  }
  pid_ = pid;
  toBrowser_ = toChild[1];
  fromBrowser_ = fromChild[0];
  fcntl(fromBrowser_, F_SETFL, fcntl(fromBrowser_, F_GETFL) | O_NONBLOCK);
  notifier_ = new QSocketNotifier(fromBrowser_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { ReadMessages(); });

  Send(
      "Target.createTarget", {{"url", "about:blank"}},
      [this](const QJsonObject& created) {
        Send(
            "Target.attachToTarget", {{"targetId", created["targetId"]}, {"flatten", true}},
            [this](const QJsonObject& attached) {
              session_ = attached["sessionId"].toString();
              Send("Page.enable", {});
              Send("Network.enable", {});
              Send("Fetch.enable", {{"patterns", QJsonArray{QJsonObject{{"urlPattern", "*"}}}}});
              Send("Page.getFrameTree", {}, [this](const QJsonObject& tree) {
                frame_ = tree["frameTree"].toObject()["frame"].toObject()["id"].toString();
                ready_ = true;
                for (auto& work : std::exchange(pending_, {})) work();
                emit Ready();
              });
            },
            false);
      },
      false);
  return true;
}

void TChromiumEngine::WhenReady(std::function<void()> work) {
  if (ready_)
    work();
  else
    pending_.push_back(std::move(work));
}

void TChromiumEngine::Send(const char* method, const QJsonObject& params, TReply reply, bool toPage) {
  if (toBrowser_ < 0) return;
  QJsonObject message{{"id", nextId_}, {"method", method}, {"params", params}};
  if (toPage && !session_.isEmpty()) message["sessionId"] = session_;
  if (reply) replies_[nextId_] = std::move(reply);
  ++nextId_;
  QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
  bytes.append('\0');
  // Messages are small; the pipe takes them whole or the browser is gone.
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(toBrowser_, data, static_cast<size_t>(left));
    if (n <= 0) return;
    data += n;
    left -= n;
  }
}

void TChromiumEngine::ReadMessages() {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fromBrowser_, buffer, sizeof buffer);
    if (n > 0) {
      input_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) notifier_->setEnabled(false);  // the browser ended
    break;
  }
  for (size_t end; (end = input_.find('\0')) != std::string::npos;) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(input_.data(), static_cast<qsizetype>(end)));
    input_.erase(0, end + 1);
    if (doc.isObject()) Dispatch(doc.object());
  }
}

void TChromiumEngine::Dispatch(const QJsonObject& message) {
  if (message.contains("id")) {
    const auto it = replies_.find(message["id"].toInt());
    if (it == replies_.end()) return;
    TReply reply = std::move(it->second);
    replies_.erase(it);
    reply(message["result"].toObject());
    return;
  }
  Event(message["method"].toString(), message["params"].toObject());
}

void TChromiumEngine::Event(const QString& method, const QJsonObject& params) {
  if (method == "Fetch.requestPaused") {
    const QJsonObject request = params["request"].toObject();
    // The browser's own headers, then the back end's in their order.
    QJsonArray headers;
    const THeaderMap ours = Headers(request["url"].toString().toStdString());
    const QJsonObject given = request["headers"].toObject();
    for (auto it = given.begin(); it != given.end(); ++it) {
      bool replaced = false;
      for (const auto& [name, value] : ours) replaced |= it.key().compare(Q(name), Qt::CaseInsensitive) == 0;
      if (!replaced) headers.append(QJsonObject{{"name", it.key()}, {"value", it.value().toString()}});
    }
    for (const auto& [name, value] : ours) headers.append(QJsonObject{{"name", Q(name)}, {"value", Q(value)}});
    Send("Fetch.continueRequest", {{"requestId", params["requestId"]}, {"headers", headers}});
  } else if (method == "Network.responseReceived") {
    if (params["type"].toString() == "Document" && params["frameId"].toString() == frame_) {
      const QJsonObject response = params["response"].toObject();
      documentAddress_ = response["url"].toString().toStdString();
      documentStatus_ = response["status"].toInt();
    }
  } else if (method == "Page.loadEventFired") {
    OnLoadEnd(documentAddress_, documentStatus_);
  }
}

void TChromiumEngine::Navigate(const std::string& address) {
  WhenReady([this, address] {
    documentAddress_ = address;
    documentStatus_ = 0;
    Send("Page.navigate", {{"url", Q(address)}}, [this, address](const QJsonObject& result) {
      if (!result["errorText"].toString().isEmpty()) OnLoadError(address);
    });
  });
}

void TChromiumEngine::LoadHTML(const std::string& html, const std::string& baseAddress) {
  WhenReady([this, baseAddress, text = WithBase(html, baseAddress)] {
    // The text's own load event carries no answer: status 0, which ends the
    // back end's handling instead of loading the text again.
    documentAddress_ = baseAddress;
    documentStatus_ = 0;
    Send("Page.setDocumentContent", {{"frameId", frame_}, {"html", Q(text)}},
         [this](const QJsonObject&) { ++textPages_; });
  });
}

void TChromiumEngine::Render() {
  WhenReady([this] {
    Send("Page.captureScreenshot", {{"format", "png"}}, [this](const QJsonObject& result) {
      QImage image;
      image.loadFromData(QByteArray::fromBase64(result["data"].toString().toLatin1()), "PNG");
      emit Painted(image);
    });
  });
}

void TChromiumEngine::Click(int x, int y) {
  WhenReady([this, x, y] {
    for (const char* type : {"mousePressed", "mouseReleased"}) {
      const bool last = std::string_view(type) == "mouseReleased";
      Send("Input.dispatchMouseEvent",
           {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", last ? 0 : 1}, {"clickCount", 1}},
           last ? TReply([this](const QJsonObject&) { Render(); }) : TReply());
    }
  });
}

namespace {

// The page's name of a key that types no text.
const char* KeyName(int virtualKey) {
  switch (virtualKey) {
    case 8:
      return "Backspace";
    case 9:
      return "Tab";
    case 13:
      return "Enter";
    case 27:
      return "Escape";
    case 33:
      return "PageUp";
    case 34:
      return "PageDown";
    case 35:
      return "End";
    case 36:
      return "Home";
    case 37:
      return "ArrowLeft";
    case 38:
      return "ArrowUp";
    case 39:
      return "ArrowRight";
    case 40:
      return "ArrowDown";
    case 46:
      return "Delete";
    default:
      return "Unidentified";
  }
}

}  // namespace

void TChromiumEngine::TypeKey(int virtualKey, const std::string& text) {
  WhenReady([this, virtualKey, text] {
    // A key with text goes down as one that types it; others as raw keys.
    const QString key = text.empty() ? QString(KeyName(virtualKey)) : Q(text);
    QJsonObject down{
        {"type", text.empty() ? "rawKeyDown" : "keyDown"}, {"windowsVirtualKeyCode", virtualKey}, {"key", key}};
    if (!text.empty()) down["text"] = Q(text);
    Send("Input.dispatchKeyEvent", down);
    Send("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"windowsVirtualKeyCode", virtualKey}, {"key", key}},
         [this](const QJsonObject&) { Render(); });
  });
}

void TChromiumEngine::Evaluate(const std::string& expression, std::function<void(const std::string&)> done) {
  WhenReady([this, expression, done = std::move(done)] {
    Send("Runtime.evaluate", {{"expression", Q(expression)}, {"returnByValue", true}},
         [done](const QJsonObject& result) {
           done(result["result"].toObject()["value"].toVariant().toString().toStdString());
         });
  });
}

}  // namespace vq
