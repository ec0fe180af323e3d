// The manager station: the task kernel's task 0 on the GUI thread, the
// reference and domain models, the manager's hooks, then the program body.
#include "domain/startup.h"
#include "kernel/taskkernel.h"
#include "refload/startup.h"
#include "shell/managerhooks.h"
#include "shell/program.h"
#include "ui/guibridge.h"
#include "ui/vqapplication.h"

int main(int argc, char** argv) {
  vq::TvqApplication app(argc, argv);
  vq::TTask0Scope task0;
  vq::InstallGuiBridge();
  vq::InitDomainModel();
  vq::InitReferenceLoader();
  vq::InitManagerHooks();
  const int code = vq::RunManagerStation(argc, argv);
  vq::RemoveGuiBridge();
  return code;
}
