// Base vocabulary shared by every layer: the exception base that other
// modules can read through an interface, and the XML Schema type names of
// settings items.
#pragma once

#include <cstdint>

#include "rtl/sysutils.h"

namespace vq {

// An Exception that reports an error code; -1 unless a descendant carries one.
class tInterfacedException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "tInterfacedException"; }
  // The error code of the failure, -1 when it has none.
  virtual int32_t GetErrorCode() const { return -1; }
};

}  // namespace vq
