// The whole blobs that items of a collection keep beside their published
// properties (a selector page's or a screen form's layout "Form", a report's
// "Layout", a cube status's built data "Data"): their columns belong to the
// collection's table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq {

// The blob names of the collection of that number; empty for most.
const std::vector<std::string>& WholeBlobNames(int32_t refNo);

}  // namespace vq
