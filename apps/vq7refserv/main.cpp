// vq7refserv <ini file>: runs the reference server until SIGTERM or SIGINT.
// Prints "PORT <n>" on standard output once it listens.
// vq7refserv --init-demo <folder>: creates a demo data folder (see initdemo.h).
// vq7refserv --init-reporting <connection> [<demo ini file>]: writes the
// demo's sales and its cubes' views into the reporting database of the
// connection text; with the demo's ini file, its sales up to the moment that
// demo was made, else up to now.
// VQ_DEMO_SALES_UNTIL=yyyy-mm-dd (or yyyy-mm-dd hh:nn:ss) in the environment
// fixes the end of the demo's sales for both (the tests' demo keeps one history).
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>

#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "refload/startup.h"
#include "refserv/demo/initdemo.h"
#include "refserv/refservapp.h"
#include "refserv/refservmodules.h"
#include "refserv/reporting/demo/demosales.h"
#include "refserv/reporting/reportserver.h"
#include "refserv/reportinghooks.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"

namespace {

// A stop request arrives on this descriptor; the signals themselves stay
// blocked in every thread of the process.
int BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

bool StopRequested(int fd) {
  signalfd_siginfo info;
  return read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
}

// Runs body, printing what escapes it; 1 then, else body's answer.
int ReportingFailures(const std::function<int()>& body) {
  try {
    return body();
  } catch (const vq::Exception& e) {
    std::cerr << "vq7refserv: " << e.ClassName() << ": " << e.Message() << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "vq7refserv: " << e.what() << std::endl;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  if (const char* until = std::getenv("VQ_DEMO_SALES_UNTIL"); until != nullptr && *until != '\0')
    vq::ProgramSettings().SetValue(vq::kDemoSalesUntilSetting, until);
  // This server is also a report server.
  vq::InstallReportServer();
  if (argc == 3 && std::string(argv[1]) == "--init-demo") {
    vq::TTask0Scope task0;
    return ReportingFailures([&] {
      vq::StartUnattendedProgram("vq7refserv", vq::CallerSeesParamSecrets);
      vq::InitDemoFolder(argv[2], std::cout);
      return 0;
    });
  }
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--init-reporting") {
    vq::TTask0Scope task0;
    return ReportingFailures([&] {
      vq::StartUnattendedProgram("vq7refserv", vq::CallerSeesParamSecrets);
      if (argc == 4) {
        const std::string until = vq::TMemIniFile(argv[3]).ReadString("Demo", "SalesUntil", "");
        if (!until.empty()) vq::ProgramSettings().SetValue(vq::kDemoSalesUntilSetting, until);
      }
      vq::InitReportingDatabase(argv[2]);
      return 0;
    });
  }
  if (argc != 2) {
    std::cerr << "usage: vq7refserv <ini file>\n       vq7refserv --init-demo <folder>\n"
                 "       vq7refserv --init-reporting <connection> [<demo ini file>]\n";
    return 2;
  }
  const int stopFd = BlockStopSignals();
  if (stopFd < 0) {
    std::perror("signalfd");
    return 1;
  }
  vq::TTask0Scope task0;
  return ReportingFailures([&] {
    vq::StartUnattendedProgram("vq7refserv", vq::CallerSeesParamSecrets);
    vq::TRefServApp app(argv[1]);
    app.Start();
    std::cout << "PORT " << app.Port() << std::endl;
    int ticks = 0;
    while (!StopRequested(stopFd)) {
      // Task 0 waits in the kernel so that the server's tasks run, and runs
      // the procedures they queue for it. Commits are in the database
      // already; file-kept collections are written every few seconds and at
      // the stop.
      vq::TTaskSignal signal;
      vq::WaitSignal(vq::kNeverSignalKind, signal, 100);
      vq::ExecuteSynchroProcs();
      if (++ticks % 50 == 0) app.SaveFiles(true);
    }
    app.Stop();
    return 0;
  });
}
