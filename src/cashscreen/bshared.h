// Small services the cash-screen components share with other subsystems: the
// index of a class in a list of classes, and a scope writer that brackets an
// operation with "start" and "end" lines in the error log.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "rtl/forward.h"
#include "rtl/varrec.h"

namespace vq {

// Flags of ClassIndexInArray: only the class itself matches, not a descendant.
inline constexpr int kClassIndexExact = 1;

// The index of the first entry that is cls, or (unless kClassIndexExact)
// that cls descends from; a null cls matches only a null entry; -1 for none.
int ClassIndexInArray(TClass cls, std::span<const TClass> classes, int flags = 0);
int ClassIndexInArray(TClass cls, std::initializer_list<TClass> classes, int flags = 0);
// The same with the class of obj (a null object has a null class).
int ObjectClassIndexInArray(const TObject* obj, std::initializer_list<TClass> classes, int flags = 0);

// Logs "start <text>" when made and "end <text>" when it goes, under code,
// with text formatted from fmt and args. Code 81, which the start-up marks as
// ignored, keeps these lines out of the log unless the code list asks for them.
class TDebugMessageWriter {
 public:
  static constexpr std::int32_t kCode = 81;
  TDebugMessageWriter(std::int32_t code, std::string_view fmt, std::initializer_list<TVarRec> args);
  ~TDebugMessageWriter();
  TDebugMessageWriter(const TDebugMessageWriter&) = delete;
  TDebugMessageWriter& operator=(const TDebugMessageWriter&) = delete;

 private:
  std::int32_t code_;
  std::string text_;
};

}  // namespace vq
