// The inspector rows of the format elements' field names: each names a
// property of the item the element is bound to, offered by the element's kind.
#pragma once

namespace vq {

// Registers the field-name editors of the format classes (registered by name,
// so this unit stays apart from the cash-screen headers); repeated calls do
// nothing more. The manager calls it at start-up beside InstallCheckView.
void RegisterFormatFieldEditors();

}  // namespace vq
