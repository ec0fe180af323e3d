// The structure a cube's fields give the reports over it, kept with the cube
// as its blob "struct": the editor that saves a cube's fields writes it, as
// the report server's build does, so a report over a cube made in the
// editor has its dimensions and facts.
#pragma once

#include <string>

namespace vq {

class Tvq7OlapCube;

// A dimension per field off the fact axis (named by its split alias,
// reading its data alias, with its modifier, its caption and a field type
// from the field's data type), and a fact per fact field with a column of
// its own; calculated facts, which no column holds, and ignored fields are
// left out. Positions follow the fields' order on each axis. A dimension
// whose values are the idents of a reference collection's items names that
// collection (CollectionName).
std::string CubeFieldsStructure(Tvq7OlapCube& cube);
// Keeps that structure as the cube's blob "struct" when it differs from the
// kept one; nothing for a cube not saved yet (it has no blobs) or a copy
// outside the collection.
void StoreCubeFieldsStructure(Tvq7OlapCube& cube);

}  // namespace vq
