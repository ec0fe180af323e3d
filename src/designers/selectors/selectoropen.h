// Opening the selector designer and registering it at start-up, without the
// window's headers (the inspector's editors include this).
#pragma once

namespace vq {

class TSelector;
class TSelectorGroup;

// The designer on the selector's pages (or on the selector alone), its page current.
void OpenSelectorDesigner(TSelectorGroup* group, TSelector* selector, bool readOnly);

// A selector's "Form" row opens the designer. At start-up.
void InstallSelectorDesigner();

}  // namespace vq
