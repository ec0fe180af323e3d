// Errors reported by the net stream units (masks, writer, reader, XML form):
// one named entry per code with its English format, raised or logged through
// one place so that the call sites carry no bare numbers.
#pragma once

#include <string>

#include "rtl/sysutils.h"

namespace vq {

// A reported error of the net stream units; Code is the error code.
class ENetObjectError : public Exception {
 public:
  ENetObjectError(int code, std::string message) : Exception(std::move(message)), Code(code) {}
  const char* ClassName() const noexcept override { return "ProcessErrorException"; }
  int Code;
};

enum class TNetErrorCode : int {
  BadEnumWriting = 322,     // "Bad enum %s value %d, property %s.%s writing" (logged)
  PropertyWriting = 323,    // "Property %s.%s writing"
  SortColWriting = 324,     // "Sort collection %s writing error: %s"
  CannotCreate = 335,       // "Can not create object of type %s"
  IllegalSelect = 336,      // "Illegal select string %s"
  CannotCreateItem = 337,   // "Can not create item with id %d for collection %s, error:%s" (logged)
  SameTypeItems = 339,      // "tSortCollection items must be of the same type."
  PropertyReading = 340,    // "Error reading property "%s" of %s: "%s""
};

// Raises the error with its already formatted text.
[[noreturn]] void RaiseNetError(TNetErrorCode code, const std::string& text);
// Logs the error without raising.
void LogNetError(TNetErrorCode code, const std::string& text);

}  // namespace vq
