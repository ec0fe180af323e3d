// The cash-screen panel that format panels and the check view are built on.
#pragma once

#include "cashscreen/bpanels.h"

namespace vq {

using TFormatPanelBase = TBasePanel;

}  // namespace vq
