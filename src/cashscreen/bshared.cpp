#include "cashscreen/bshared.h"

#include "core/system/errors.h"
#include "rtl/format.h"
#include "rtl/object.h"

namespace vq {

int ClassIndexInArray(TClass cls, std::span<const TClass> classes, int flags) {
  for (size_t i = 0; i < classes.size(); ++i) {
    const TClass entry = classes[i];
    if (entry == cls) return static_cast<int>(i);
    if (!(flags & kClassIndexExact) && cls && entry && cls->InheritsFrom(entry)) return static_cast<int>(i);
  }
  return -1;
}

int ClassIndexInArray(TClass cls, std::initializer_list<TClass> classes, int flags) {
  return ClassIndexInArray(cls, std::span<const TClass>(classes.begin(), classes.size()), flags);
}

int ObjectClassIndexInArray(const TObject* obj, std::initializer_list<TClass> classes, int flags) {
  return ClassIndexInArray(obj ? obj->ClassType() : nullptr, classes, flags);
}

TDebugMessageWriter::TDebugMessageWriter(std::int32_t code, std::string_view fmt, std::initializer_list<TVarRec> args)
    : code_(code), text_(Format(fmt, args)) {
  ProcessErrorFmt(code_, "start %s", {text_});
}

TDebugMessageWriter::~TDebugMessageWriter() {
  // Logging must not throw out of a destructor.
  try {
    ProcessErrorFmt(code_, "end %s", {text_});
  } catch (...) {
  }
}

}  // namespace vq
