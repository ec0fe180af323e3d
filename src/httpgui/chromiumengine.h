// The start page's browser engine: a headless Chromium process driven over
// its DevTools pipe. It loads pages with the headers the back end gives each
// request, reports each page's load end with its answer's status (or its
// failure), shows HTML text as a page and renders the page as an image.
// Without the program the engine does not start and no page loads. GUI
// thread only; every event arrives through the event loop.
#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "http/browserbackend.h"

class QSocketNotifier;
class QJsonObject;

namespace vq {

class TChromiumEngine : public QObject, public IBrowserEngine {
  Q_OBJECT
 public:
  // program: the Chromium executable (looked up in PATH); profile: a folder
  // of its own for the browser's data; width and height: the page's size.
  TChromiumEngine(std::string program, std::string profile, int width = 1024, int height = 768,
                  QObject* parent = nullptr);
  ~TChromiumEngine() override;

  // Starts the browser; false when it cannot be started.
  bool Start();
  bool Running() const { return pid_ > 0; }

  void Navigate(const std::string& address) override;
  void LoadHTML(const std::string& html, const std::string& baseAddress) override;
  // Renders the page; Painted follows with the image.
  void Render();
  // A left click at the page's point (x, y); the page is rendered again
  // once the page has handled it.
  void Click(int x, int y);
  // A key typed into the page: its Windows virtual-key code and the text it
  // types (empty for keys that type none, such as the arrows); rendered again
  // as a click is.
  void TypeKey(int virtualKey, const std::string& text);
  // Evaluates a script expression in the page; done receives its value as text.
  void Evaluate(const std::string& expression, std::function<void(const std::string&)> done);

  // The headers of a request (the back end's header map).
  std::function<THeaderMap(const std::string& address)> Headers = [](const std::string&) { return THeaderMap(); };
  std::function<void(const std::string& address, int status)> OnLoadEnd = [](const std::string&, int) {};
  std::function<void(const std::string& address)> OnLoadError = [](const std::string&) {};
  // Pages loaded as text so far (LoadHTML calls that reached the page).
  int TextPages() const { return textPages_; }

 signals:
  void Painted(const QImage& image);
  void Ready();

 private:
  using TReply = std::function<void(const QJsonObject& result)>;
  void Send(const char* method, const QJsonObject& params, TReply reply = nullptr, bool toPage = true);
  void ReadMessages();
  void Dispatch(const QJsonObject& message);
  void Event(const QString& method, const QJsonObject& params);
  void WhenReady(std::function<void()> work);

  std::string program_, profile_;
  int width_, height_;
  int pid_ = -1;
  int toBrowser_ = -1, fromBrowser_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::string input_;
  int nextId_ = 1;
  std::map<int, TReply> replies_;
  QString session_, frame_;
  bool ready_ = false;
  std::vector<std::function<void()>> pending_;
  // The main frame's last document answer.
  std::string documentAddress_;
  int documentStatus_ = 0;
  int textPages_ = 0;
};

}  // namespace vq
