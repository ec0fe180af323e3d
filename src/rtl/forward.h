// Forward declarations of the runtime's central classes, for headers that only
// pass them around (argument lists, variants, streams).
#pragma once

namespace vq {

class TObject;
class TClassInfo;
// A class reference: the address of a class record, which never moves.
using TClass = const TClassInfo*;
class TPersistent;
class TComponent;
class IInterface;
class TStream;

}  // namespace vq
