// What the cube builder program does for one request: the pivot that a cube
// structure defines over the rows of a cube file, narrowed by the report's
// filter items and its chosen dimension values, written as a cube tree.
#pragma once

#include <string>

namespace vq {

struct TCubeBuildRequest;

// The tree bytes; raises what reading the file, the structure, the values
// or the filter items raises, and Exception for a filter kind that cannot
// narrow the rows or a field the rows lack.
std::string BuildCubeTreeText(const TCubeBuildRequest& request);

}  // namespace vq
