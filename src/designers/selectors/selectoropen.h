// Opening the selector designer and registering it at start-up, without the
// window's headers (the inspector's editors include this).
#pragma once

#include <cstdint>

namespace vq {

class TSelector;
class TSelectorGroup;

// The designer on the selector's pages (or on the selector alone), its page current.
void OpenSelectorDesigner(TSelectorGroup* group, TSelector* selector, bool readOnly);
// The designer on the group's pages of the operation and parameter.
void OpenSelectorDesignerForGroup(TSelectorGroup* group, std::int32_t operation, bool readOnly, std::int32_t parameter);

// A selector's "Form" row and an item's selector-group rows open the
// designer. At start-up.
void InstallSelectorDesigner();

}  // namespace vq
