// The "VarArray" form of value lists: how error arguments and remote-call
// arguments and results travel as bytes, objects among them included. Used by
// the error reports' stored arguments and by the remote calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "rtl/forward.h"
#include "rtl/varrec.h"

namespace vq {

class tVarRecsStorage;

// Writes args in "VarArray" form: int32 count, then per element its kind byte
// and value; a nil object is four zero bytes. Kinds other than 0-4, 6, 7, 11,
// 12 and 16, and objects without the object streaming, report 330 (raises).
void WriteVarArray(TStream& stream, std::span<const TVarRec> args);
// Reads a "VarArray" from bytes nobody vouches for: every count and length is
// checked against what remains before anything is allocated (EReadError).
// Objects are created only as a registered class descending from
// expectedObjects, and are appended to objects, which must outlive the
// result. A non-nil object where expectedObjects is null reports 335, an
// unknown kind (or an object without the object streaming) 331; both raise.
TArrayOfConst ReadVarArray(TStream& stream, std::vector<std::unique_ptr<TObject>>& objects, TClass expectedObjects);

// How objects travel inside "VarArray" values (error arguments and remote
// calls alike), installed by the object-stream layer at start-up. Without it,
// non-nil kind-7 values report 330/331 and a raised report keeps its stored
// arguments only in the process (ArgsData empty).
struct TErrorObjectStreaming {
  // Writes one non-nil object in object-stream form (all properties).
  std::function<void(TStream& stream, TObject* object)> WriteObject;
  // Reads one non-nil object written by WriteObject, creating only a
  // registered class descending from expected (335 otherwise).
  std::function<std::unique_ptr<TObject>(TStream& stream, TClass expected)> ReadObject;
  // Writes and reads a whole storage in object-stream form (ArgsData).
  std::function<void(TStream& stream, const tVarRecsStorage& storage)> WriteStorage;
  std::function<std::unique_ptr<tVarRecsStorage>(TStream& stream)> ReadStorage;
};
// Safe for concurrent use: readers take a copy.
void SetErrorObjectStreaming(TErrorObjectStreaming streaming);
TErrorObjectStreaming ErrorObjectStreaming();

}  // namespace vq
