// The callback record a report hands the cube engine with _SetCallbacks: the
// engine calls back into the report that owns the current cube through it.
// Declared beside the engine, which reads it, so the engine needs nothing of
// the report but its name.
#pragma once

#include <cstdint>

namespace vq {

class TOlapReport;
class TStream;

// Five entries, each a function with the report it belongs to.
struct TOlapReportCallbacks {
  // Called every few thousand rows while the engine reads a cube's rows or
  // builds its tree, so the report can let other tasks run; the answer
  // (whether it did) changes nothing in the engine.
  bool (*IdleCallback)(TOlapReport* self) = nullptr;
  void (*GetMemberCaptionCallback)(TOlapReport* self, const char* dimName, const char* key, char* buffer,
                                   int32_t size) = nullptr;
  void (*PrintReport)(TOlapReport* self, TStream* stream, bool rebuild, bool withReport, int32_t* result) = nullptr;
  void (*ExportDoneCallback)(TOlapReport* self, const char* fileName) = nullptr;
  void (*SelectExportFileNameCallback)(TOlapReport* self, char* buffer, int32_t size) = nullptr;
  TOlapReport* Self = nullptr;
};

}  // namespace vq
