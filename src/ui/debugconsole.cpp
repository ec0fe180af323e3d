#include "ui/debugconsole.h"

namespace vq {

namespace {
class TNullDebugConsole final : public IDebugConsole {
 public:
  void logDebug(std::string_view, std::initializer_list<TVarRec>) override {}
  void logDebugInit(std::string_view, std::initializer_list<TVarRec>) override {}
  void logDebugDone() override {}
};

TNullDebugConsole& NullConsole() {
  static TNullDebugConsole console;
  return console;
}

IDebugConsole*& Current() {
  static IDebugConsole* console = &NullConsole();
  return console;
}
}  // namespace

IDebugConsole& DebugConsole() { return *Current(); }
void SetDebugConsole(IDebugConsole* console) { Current() = console ? console : &NullConsole(); }

}  // namespace vq
