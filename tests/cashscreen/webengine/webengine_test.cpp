// The web window over the Qt WebEngine plug-in: a page from a loopback HTTP
// server shows in the panel; a click, a key and a card-reader result each
// run the page's own handler, which recolours it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "cashscreen/qtcanvas.h"
#include "cashscreen/webbrowser.h"
#include "kernel/libmanager.h"
#include "ui/vqapplication.h"

extern const char WEBENGINE_PLUGIN_FOLDER[];

namespace vq::test {
namespace {

constexpr const char* kPage =
    "<html><body style='margin:0;background:#ff0000'><script>"
    "function paint(c){document.body.style.background=c;}"
    "document.onclick=function(){paint('#00ff00');};"
    "document.onkeydown=function(){paint('#0000ff');};"
    "function VQ7MCRCallback(t,s){if(t=='3'&&s=='4321')paint('#ffff00');}"
    "</script></body></html>";

// Serves kPage to every request.
class TPageServer {
 public:
  TPageServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          const QByteArray body(kPage);
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/"; }

 private:
  QTcpServer server_;
};

// Runs the event loop until the panel's picture shows colour at (x, y), for up to waitMs.
bool ShowsColour(TCustomLibDrawBitmapPnl& panel, QColor colour, int waitMs = 30000) {
  const QDeadlineTimer deadline(waitMs);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!panel.HasNoPicture() && QColor(panel.Picture()->Image().pixel(20, 20)) == colour) return true;
  }
  return false;
}

TEST(WebEngineTest, APageShowsAndAnswersClicksKeysAndCardResults) {
  // The browser shares its drawing contexts: this must be said before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  EnsureApplication();
  const auto savedFolders = LibraryFolders();
  SetLibraryFolders({WEBENGINE_PLUGIN_FOLDER});
  BrowserPluginFolder() = WEBENGINE_PLUGIN_FOLDER;
  TPageServer server;
  auto panel = std::make_unique<TWebBrowserWindow>();
  panel->SetBounds(0, 0, 160, 120);
  panel->SetBrowserKind(bkCef4);
  panel->Loaded();
  ASSERT_GE(panel->Handle(), 0);
  panel->SendWindowSize();
  panel->LoadURL(server.Address());
  ASSERT_TRUE(ShowsColour(*panel, QColor(255, 0, 0)));
  EXPECT_EQ(panel->Picture()->Image().size(), QSize(160, 120));

  panel->DoMouseDown(30, 30);
  EXPECT_TRUE(ShowsColour(*panel, QColor(0, 255, 0)));
  // A key that reaches the renderer before it takes input after the click is
  // dropped by the browser: the key goes again until the page answers it.
  bool keyed = false;
  for (int attempt = 0; attempt < 5 && !keyed; ++attempt) {
    panel->KeyDown('A', 1);
    keyed = ShowsColour(*panel, QColor(0, 0, 255), 6000);
  }
  EXPECT_TRUE(keyed);
  panel->ProcessMCRResult({{3, "4321"}});
  EXPECT_TRUE(ShowsColour(*panel, QColor(255, 255, 0)));

  QDir().mkpath("screenshots");
  EXPECT_TRUE(PaintScreenImage(panel.get()).save("screenshots/webwindow.png"));
  panel.reset();
  QCoreApplication::processEvents();
  SetLibraryFolders(savedFolders);
}

}  // namespace
}  // namespace vq::test
