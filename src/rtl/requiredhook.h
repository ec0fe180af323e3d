// Required hooks: a hook whose default only refuses or answers nothing is
// required, so every program that links it sets it in its start-up routine,
// which ends with CheckRequiredHooks; the program then answers as its tests do.
//   inline Hook<bool(const std::string&)> ConfirmYesNoHook{...};
//   inline const TRequiredHook kConfirmYesNoRequired{"ConfirmYesNoHook", ConfirmYesNoHook};
// A hook that only a program with a user needs answered (a window to open, a
// notice to show) is required of the attended programs alone; an unattended
// program that links it keeps its default.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/hook.h"

namespace vq {

// The programs that must set a required hook.
enum class TRequiredOf {
  // Every program that links the hook.
  EveryProgram,
  // Only the programs a user attends (the manager).
  AttendedPrograms,
};

// Enlists a hook as required under its name, for as long as the program runs.
class TRequiredHook {
 public:
  template <class Signature>
  TRequiredHook(const char* name, const Hook<Signature>& hook, TRequiredOf of = TRequiredOf::EveryProgram)
      : TRequiredHook(name, std::function<bool()>([&hook] { return hook.IsSet(); }), of) {}
  TRequiredHook(const char* name, std::function<bool()> isSet, TRequiredOf of = TRequiredOf::EveryProgram);
  TRequiredHook(const TRequiredHook&) = delete;
  TRequiredHook& operator=(const TRequiredHook&) = delete;
};

// The names of the required hooks linked into this program that are not set,
// sorted: all of them for an attended program, for an unattended one only
// those required of every program.
std::vector<std::string> UnsetRequiredHooks(TRequiredOf program = TRequiredOf::AttendedPrograms);
// Raises an Exception "<program>: required hooks are not set: <names>" when
// some required hook of such a program is not set.
void CheckRequiredHooks(std::string_view program, TRequiredOf kind = TRequiredOf::AttendedPrograms);

}  // namespace vq
