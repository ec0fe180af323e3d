// The manager station: the task kernel's task 0 on the GUI thread, then the
// manager's start-up routine (which stops when a required hook is not set)
// and the program body.
#include <QCoreApplication>
#include <iostream>

#include "cashscreen/bpanels.h"
#include "cashscreen/screenio.h"
#include "checkview/checkview.h"
#include "checkview/fieldeditors.h"
#include "core/system/servercalls.h"
#include "domain/sync/collnotify.h"
#include "httpgui/stationgui.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "rtl/sysutils.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/program.h"
#include "ui/guibridge.h"
#include "ui/qtdialogs.h"
#include "ui/qtlauncher.h"
#include "ui/vqapplication.h"

int main(int argc, char** argv) {
  // The web window's browser plug-in shares drawing contexts with the program: set before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  vq::TvqApplication app(argc, argv);
  vq::TTask0Scope task0;
  // What the manager talks to: the user through windows, the system's clock and
  // random numbers, the viewers it starts beside itself, and the servers
  // through its network station.
  vq::TQtDialogs dialogs;
  vq::TSystemRandom random;
  vq::TMemorySettings settings;
  vq::TQtProgramLauncher launcher;
  vq::TNetServerCalls serverCalls;
  vq::TProgramContext context(&dialogs, &random, &settings, nullptr, &launcher, &serverCalls);
  vq::InstallGuiBridge();
  vq::InstallStationGUIHook();
  // Stored screens load into cash-screen components drawn in the colour scheme.
  vq::RegisterCashScreenClasses();
  // Receipt formats and the check views that show them; the inspector's field rows follow the views.
  vq::InstallCheckView();
  vq::RegisterFormatFieldEditors();
  vq::SetupSchemeDefaults();
  vq::CashScreenFontHook.Set(&vq::SetParameterFontFace);
  try {
    vq::StartManagerProgram();
  } catch (const vq::Exception& e) {
    std::cerr << e.Message() << std::endl;
    vq::RemoveGuiBridge();
    return 1;
  }
  const int code = vq::RunManagerStation(argc, argv);
  vq::RemoveGuiBridge();
  return code;
}
