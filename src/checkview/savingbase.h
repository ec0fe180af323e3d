// The cash-screen panel that format panels and the check view are built on:
// the saving panel, whose content is kept as one text.
#pragma once

#include "cashscreen/savingpanel.h"

namespace vq {

using TFormatPanelBase = TSavingPanel;

}  // namespace vq
