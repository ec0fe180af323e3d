// What the alias sets and the banded property rights say of a property
// group or a property: whether it is editable and viewable, and how a group
// row opens. Shared by the rights of the reference data and the inspector's
// alias sets, so one rights layer applies to one alias set directly.
#pragma once

#include "rtl/set.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_ENUM(TvqAliasOption, aoEnabled, aoVisible);
VQ_SET(TvqAliasOptions, TvqAliasOption);
VQ_ENUM(TvqBandBehavior, bbStored, bbAutoExpand, bbAutoCollapse);

}  // namespace vq
