// The exceptions of the XML query interface, raised by its commands and by
// the reference writer below them; the executor tells them apart for the
// answer's status.
#pragma once

#include "core/system/errors.h"
#include "rtl/sysutils.h"

namespace vq {

// Parameter errors of commands and unknown commands ("Bad Query Parameters").
class XMLException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "XMLException"; }
};

// Command error texts and the writer's errors ("Query Executing Error").
class EXMLCommonError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EXMLCommonError"; }
};

// 3485 "Attribute \"%s\" is not found": a required attribute of a request is missing.
extern tErrorDescr eXMLAttributeNotFound;

}  // namespace vq
