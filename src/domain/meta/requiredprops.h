// Which properties of an item class or of an item are required: the object
// inspector marks them and the class-information editor lists them.
#pragma once

#include <string_view>

#include "rtl/forward.h"

namespace vq {

class TReferentItem;

// Name always; AltName while parameter 93 is on; for menu items a category
// property "CLASSIFICATORGROUPS^<ident>" of a classification that requires
// grouping; for function keys FOperation and EOperation.
bool IsClassPropertyRequired(TClass cls, std::string_view name);
// Name always; AltName while parameter 93 is on; and by the item's state:
// PortionWeight of a menu item priced by portion, an unset category property
// "CLASSIFICATORGROUPS-<ident>" whose "^" form the class requires, the two
// operations of a function key while both are 0, Tariff of a rated table,
// SysName or ReferenceN of an OLAP cube by its purpose, UndistrMarkup of a
// prepay or fiscal deposit reason.
bool IsItemPropertyRequired(TReferentItem* item, std::string_view name);

}  // namespace vq
