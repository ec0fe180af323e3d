// The editors of goods' prices that carry rules of their own: the price
// types with their formulas split over tabs by scope. GUI thread only.
#pragma once

#include <string_view>

#include "refedit/window/refeditreg.h"

namespace vq {

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindGoodsEditorForm(std::string_view name);

}  // namespace vq
