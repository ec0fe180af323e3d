// What the writer's units share beyond its header.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "refs/streams/netwriter.h"
#include "rtl/typinfo.h"

namespace vq {

class TMask;

// Whether a conversion of text to the stream is installed.
bool NetTextGoesToStream();
// A mask that lets no property through.
bool SelectsNothing(const TMask* mask);
// Logs an enumeration value outside its type's range as it is written.
void LogBadEnum(const TObject* obj, const TPropInfo* prop, int64_t v);

// The properties of a class in the structured form, found once per pass:
// runs of plain values, whose names stand together in the structure and are
// appended or checked as one block, with their getters called directly; and
// single properties of other kinds (objects, collections, methods, sets...),
// which take the general way. Within a run, neighbours of one kind form a
// group that one call writes.
struct TNetWriter::TWritePlan {
  enum class TOp : uint8_t { Integer, Int64, Float, DateTime, Enum, String, General };
  struct TStep {
    const TPropInfo* prop = nullptr;
    TPropThunk getter = nullptr;
    TOp op = TOp::General;
    // Enumerations: the range and the ordinals written as boolean tags.
    int64_t minValue = 0, maxValue = 0;
    int64_t falseValue = INT64_MIN, trueValue = INT64_MIN;
    bool trueAfterFalse = false;
  };
  // Writes steps i..end-1; i tells a failure where it happened.
  using TWrite = void (*)(TNetWriter& writer, TObject* obj, const TStep* steps, size_t& i, size_t end);
  struct TGroup {
    TWrite write = nullptr;
    size_t end = 0;
  };
  struct TRun {
    std::string names;  // empty for a property of the general way
    size_t begin = 0, end = 0;
    std::vector<TGroup> groups;
    // Where the names were last found in the structure, and its edit count then.
    mutable size_t foundAt = SIZE_MAX;
    mutable uint64_t foundEdits = 0;
  };
  std::vector<TStep> steps;
  std::vector<TRun> runs;

  template <void (*WriteOne)(TNetWriter&, TObject*, const TStep&)>
  static void WriteGroup(TNetWriter& w, TObject* obj, const TStep* steps, size_t& i, size_t end) {
    for (; i < end; ++i) WriteOne(w, obj, steps[i]);
  }

  static void WriteOrdinal(TNetWriter& w, TObject* obj, const TStep& step) {
    w.data_.WriteInteger(reinterpret_cast<TOrdGetter>(step.getter)(obj, step.prop));
  }
  static void WriteFloat(TNetWriter& w, TObject* obj, const TStep& step) {
    w.data_.WriteExtended(reinterpret_cast<TFloatGetter>(step.getter)(obj, step.prop));
  }
  static void WriteDateTime(TNetWriter& w, TObject* obj, const TStep& step) {
    w.data_.WriteDateTimeMs(reinterpret_cast<TFloatGetter>(step.getter)(obj, step.prop));
  }
  static void WriteEnum(TNetWriter& w, TObject* obj, const TStep& step) {
    WriteEnumOrdinal(w, obj, step, reinterpret_cast<TOrdGetter>(step.getter)(obj, step.prop));
  }
  static void WriteEnumOrdinal(TNetWriter& w, const TObject* obj, const TStep& step, int64_t v) {
    // Booleans (True right after False): one test whatever the value, and
    // the tag computed; both ordinals lie in the range.
    const uint64_t fromFalse = static_cast<uint64_t>(v) - static_cast<uint64_t>(step.falseValue);
    if (step.trueAfterFalse && fromFalse <= 1) {
      w.data_.WriteTag(static_cast<TNetTag>(static_cast<uint8_t>(TNetTag::False) + fromFalse));
      return;
    }
    const bool inRange = v >= step.minValue && v <= step.maxValue;
    if (!inRange) LogBadEnum(obj, step.prop, v);
    if (inRange && v == step.trueValue)
      w.data_.WriteTag(TNetTag::True);
    else if (inRange && v == step.falseValue)
      w.data_.WriteTag(TNetTag::False);
    else
      w.data_.WriteInteger(v);
  }
  static void WriteString(TNetWriter& w, TObject* obj, const TStep& step) {
    reinterpret_cast<TStrGetter>(step.getter)(obj, step.prop, w.strBuffer_);
    w.WriteStrValue(obj, step.prop, w.strBuffer_);
  }
  static TWrite WriteOf(TOp op) {
    switch (op) {
      case TOp::Integer:
      case TOp::Int64:
        return &WriteGroup<&WriteOrdinal>;
      case TOp::Float:
        return &WriteGroup<&WriteFloat>;
      case TOp::DateTime:
        return &WriteGroup<&WriteDateTime>;
      case TOp::Enum:
        return &WriteGroup<&WriteEnum>;
      case TOp::String:
        return &WriteGroup<&WriteString>;
      case TOp::General:
        return nullptr;
    }
    return nullptr;
  }
};

}  // namespace vq
