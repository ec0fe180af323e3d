// The questions and notices the domain's rules put to the user. The manager
// answers them with its dialogs; programs without a user install the
// unattended answers. Both hooks are required.
#pragma once

#include <string>

#include "rtl/requiredhook.h"

namespace vq {

// (question) -> true when the user answers Yes.
inline Hook<bool(const std::string&)> ConfirmYesNoHook{[](const std::string&) { return false; }};
inline const TRequiredHook kConfirmYesNoRequired{"ConfirmYesNoHook", ConfirmYesNoHook};
// (text) shows an information box with the single button "&OK".
inline Hook<void(const std::string&)> InformationBoxHook{[](const std::string&) {}};
inline const TRequiredHook kInformationBoxRequired{"InformationBoxHook", InformationBoxHook};

// For programs without a user (the reference server, test stations): a
// question is written to the log and answered No, which leaves the data as
// it was; a notice is written to the log.
void InstallUnattendedAnswers();

}  // namespace vq
