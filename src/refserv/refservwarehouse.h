// The cost import from the warehouse system: the manager sends its import
// settings as an object; this server has no warehouse exchange and refuses
// "RefImportCB4CostType", "RefImportCB5CostType" and
// "RefImportCB5GetDepartList" with that reason, to users holding the cost
// import privilege (the others get the privilege's refusal). The object is
// read by a class of the same name and published properties, so the call
// reaches the refusal instead of failing on an unknown object.
#pragma once

namespace vq {

void RegisterWarehouseFunctions();

}  // namespace vq
