// Required hooks: a hook whose default only refuses or answers nothing is
// required, so every program that links it sets it in its start-up routine,
// which ends with CheckRequiredHooks; the program then answers as its tests do.
//   inline Hook<bool(const std::string&)> ConfirmYesNoHook{...};
//   inline const TRequiredHook kConfirmYesNoRequired{"ConfirmYesNoHook", ConfirmYesNoHook};
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/hook.h"

namespace vq {

// Enlists a hook as required under its name, for as long as the program runs.
class TRequiredHook {
 public:
  template <class Signature>
  TRequiredHook(const char* name, const Hook<Signature>& hook)
      : TRequiredHook(name, std::function<bool()>([&hook] { return hook.IsSet(); })) {}
  TRequiredHook(const char* name, std::function<bool()> isSet);
  TRequiredHook(const TRequiredHook&) = delete;
  TRequiredHook& operator=(const TRequiredHook&) = delete;
};

// The names of the required hooks linked into this program that are not set, sorted.
std::vector<std::string> UnsetRequiredHooks();
// Raises an Exception "<program>: required hooks are not set: <names>" when
// some required hook is not set.
void CheckRequiredHooks(std::string_view program);

}  // namespace vq
