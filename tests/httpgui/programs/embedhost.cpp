// The manager side of the embedding test, as a program of its own under the
// X server the test starts: the main frame with its reference-book menu, the
// plug-in windows set up through the program's own hook, the test plug-in
// loaded from the folder given as argument and the HTTP server it starts.
// Prints "PORT <n>" and "PASS <password>"; commands on standard input:
// "views" ("VIEWS <n>"), "active" (the active view's caption, "ACTIVE
// <caption>"), "closeview" (closes the active view, "CLOSED"),
// "shot <file>" (the frame as the X server shows it, "SHOT <ok>"), "quit".
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSocketNotifier>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "domain/model/startup.h"
#include "http/httpserver.h"
#include "http/pluginsmgr.h"
#include "httpgui/embeddedwindowview.h"
#include "httpgui/stationgui.h"
#include "kernel/taskkernel.h"
#include "refload/startup.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/program.h"
#include "shell/menus/refmenuview.h"
#include "ui/guibridge.h"
#include "ui/vqapplication.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  vq::TvqApplication app(argc, argv);
  vq::TTask0Scope task0;
  vq::InstallGuiBridge();
  vq::InitDomainModel();
  vq::InitReferenceLoader();
  vq::InstallStationGUIHook();
  int result = 0;
  {
    vq::TfmMain frame;
    vq::TRefMenu menu(frame, {"vq7man"}, "");
    menu.UpdateMenuState();
    frame.resize(900, 700);
    frame.show();
    const std::string keys = (std::filesystem::path(argv[1]).parent_path() / "keys").string();
    vq::StationWindowsHook(frame, menu, [&] {
      return vq::LoadPlugins(argv[1], {}, "", [&] {
        return vq::StartManagerHTTPServer("ManagerStation", keys, "127.0.0.1", 0, vq::kHTTPActive | vq::kHTTPPlain);
      });
    });
    std::printf("PORT %d\nPASS %s\n", vq::EditorPluginsManager()->Port(),
                vq::EditorPluginsManager()->Password().c_str());
    std::fflush(stdout);

    auto views = [&] {
      int n = 0;
      for (QMdiSubWindow* sub : frame.MdiArea()->subWindowList())
        n += qobject_cast<vq::TfmEmbeddedWindowView*>(sub->widget()) != nullptr;
      return n;
    };
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
      std::string line;
      if (!std::getline(std::cin, line)) {
        QCoreApplication::quit();
        return;
      }
      if (line == "views") {
        std::printf("VIEWS %d\n", views());
      } else if (line == "active") {
        QMdiSubWindow* sub = frame.MdiArea()->activeSubWindow();
        std::printf("ACTIVE %s\n", sub != nullptr ? sub->widget()->windowTitle().toStdString().c_str() : "");
      } else if (line == "closeview") {
        if (QMdiSubWindow* sub = frame.MdiArea()->activeSubWindow()) sub->close();
        std::printf("CLOSED\n");
      } else if (line.rfind("shot ", 0) == 0) {
        const bool ok = frame.screen()->grabWindow(frame.winId()).save(QString::fromStdString(line.substr(5)));
        std::printf("SHOT %d\n", ok ? 1 : 0);
      } else if (line == "quit") {
        QCoreApplication::quit();
      }
      std::fflush(stdout);
    });
    result = QApplication::exec();
    vq::tvq7HTTPInitializer::StopServer();
  }
  vq::RemoveGuiBridge();
  return result;
}
