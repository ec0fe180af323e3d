// What the cube builder program does for one request: the pivot that a cube
// structure defines over the rows of a cube file, narrowed by the report's
// filter items and its chosen dimension values, written as a cube tree.
#pragma once

#include <string>

namespace vq {

struct TCubeBuildRequest;
class TCubeDimValues;
class TFilterItem;
class TFilterItems;
class TMemoryTable;
class TPivotCube;

// Whether text matches a LIKE pattern ("%" any run, "_" one character),
// without regard to case.
bool LikePattern(const std::string& text, const std::string& pattern);

// Narrows the pivot as the statement's WHERE would: dates from the start day
// to the end day (times cut off), times, date-times and numbers between
// their bounds, dictionary choices as LIKE patterns over the rows' members,
// the text kinds' values as the members they name (either kept within
// values already chosen for that dimension; nothing matching keeps every
// row out); a check box narrows nothing. Stops at the first item of a kind
// the rows cannot answer and answers it, for the caller to refuse; null
// when every item narrowed.
// Raises "Field '%s' not found." for a dictionary or text field the rows lack.
TFilterItem* NarrowByFilterItems(TPivotCube& pivot, const TFilterItems& items, TCubeDimValues& values,
                                 TMemoryTable& rows);

// The tree bytes; raises what reading the file, the structure, the values
// or the filter items raises, and Exception for a filter kind that cannot
// narrow the rows or a field the rows lack.
std::string BuildCubeTreeText(const TCubeBuildRequest& request);

}  // namespace vq
