#include "ui/vqapplication.h"

#include <exception>
#include <string>

#include "kernel/errorkernel.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/dialogs.h"
#include "ui/guibridge_p.h"

namespace vq {

namespace {
// Nesting of event deliveries on the GUI thread; Qt calls notify there only.
int gDeliveryDepth = 0;

// "" for EAbort, which ends an operation without a word.
std::string DescribeException(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return {};
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}
}  // namespace

TvqApplication::TvqApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TvqApplication::~TvqApplication() { guibridge::ApplicationGone(); }

bool TvqApplication::notify(QObject* receiver, QEvent* event) {
  guibridge::BeforeDelivery(gDeliveryDepth);
  ++gDeliveryDepth;
  ScopeExit leave([&] { --gDeliveryDepth; });
  // Every command runs inside some event's delivery: what it raises ends here,
  // shown to its user, and the program goes on with the next event.
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleApplicationException(std::current_exception());
    return true;
  }
}

void HandleApplicationException(std::exception_ptr error) {
  try {
    if (const std::string text = DescribeException(error); !text.empty())
      ErrorKernel().OutStringToLog(0, "Exception in the event loop: " + text);
    ShowErrorMessage(nullptr, error, "", false);
  } catch (...) {
    // The error box failed too: nothing is left to tell it with.
  }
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
