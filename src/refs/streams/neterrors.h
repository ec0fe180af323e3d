// Errors reported by the net stream units (masks, writer, reader, XML form):
// one named descriptor per code with its English format, reported through one
// place so that the call sites carry no bare numbers.
#pragma once

#include <string>

#include "core/system/errors.h"

namespace vq {

enum class TNetErrorCode : int {
  BadEnumWriting = 322,    // "Bad enum %s value %d, property %s.%s writing" (logged)
  PropertyWriting = 323,   // "Property %s.%s writing"
  SortColWriting = 324,    // "Sort collection %s writing error: %s"
  CannotCreate = 335,      // "Can not create object of type %s"
  IllegalSelect = 336,     // "Illegal select string %s"
  CannotCreateItem = 337,  // "Can not create item with id %d for collection %s, error:%s" (logged)
  SameTypeItems = 339,     // "tSortCollection items must be of the same type."
  PropertyReading = 340,   // "Error reading property "%s" of %s: "%s""
};

// Reports the error with its formatted text and raises ProcessErrorException.
[[noreturn]] void RaiseNetError(TNetErrorCode code, const std::string& text);
// Reports the error without raising (logged when the kernel wants it).
void LogNetError(TNetErrorCode code, const std::string& text);

}  // namespace vq
