#include "ui/vqapplication.h"

#include "rtl/scopeguard.h"
#include "ui/guibridge_p.h"

namespace vq {

namespace {
// Nesting of event deliveries on the GUI thread; Qt calls notify there only.
int gDeliveryDepth = 0;
}  // namespace

TvqApplication::TvqApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TvqApplication::~TvqApplication() { guibridge::ApplicationGone(); }

bool TvqApplication::notify(QObject* receiver, QEvent* event) {
  guibridge::BeforeDelivery(gDeliveryDepth);
  ++gDeliveryDepth;
  ScopeExit leave([&] { --gDeliveryDepth; });
  return QApplication::notify(receiver, event);
}

TvqApplication& EnsureApplication() {
  if (auto* app = qobject_cast<TvqApplication*>(QCoreApplication::instance())) return *app;
  // Qt keeps the references to argc and argv for the application's lifetime.
  static int argc = 1;
  static char name[] = "vq7";
  static char* argv[] = {name, nullptr};
  // Made once per process and kept: Qt cannot make a second one after the
  // first was destroyed in many configurations.
  return *new TvqApplication(argc, argv);
}

}  // namespace vq
