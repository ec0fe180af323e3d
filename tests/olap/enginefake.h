// A cube engine for filter tests: every export bound, the value filters
// recorded by field and answered back, and an error text for failures.
#pragma once

#include <map>
#include <string>

#include <algorithm>

#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "rtl/streams.h"

namespace vq::test {

struct TFilterEngineFake {
  std::map<std::string, std::string> filters;  // field name -> lines handed over
  int setCalls = 0;
  int32_t setResult = 0;
  std::string valuesFilters;  // what _GetValuesFilters answers
};
inline TFilterEngineFake filterEngine;

// Loads the fake as "CubeDLL.dll" for its lifetime.
class TFilterEngineScope {
 public:
  TFilterEngineScope() {
    filterEngine = TFilterEngineFake{};
    for (const TCubeExport& e : CubeExports()) {
      const std::string name = e.Name;
      TCubeEntry entry = CubeEntry(&Nothing);
      if (name == "_SetValuesFilter") entry = CubeEntry(&SetFilter);
      if (name == "_GetValuesFilter") entry = CubeEntry(&GetFilter);
      if (name == "_GetCubeError") entry = CubeEntry(&Error);
      if (name == "_GetValuesFilters") entry = CubeEntry(&GetFilters);
      library_.Entries.emplace_back(name, entry);
    }
    RegisterCubeLibrary("CubeDLL.dll", &library_);
    LoadCubeLibrary("CubeDLL.dll", "");
  }
  ~TFilterEngineScope() {
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  }
  TFilterEngineScope(const TFilterEngineScope&) = delete;
  TFilterEngineScope& operator=(const TFilterEngineScope&) = delete;

 private:
  static void Nothing() {}
  static int32_t SetFilter(const char* field, TStream* lines) {
    ++filterEngine.setCalls;
    std::string text;
    StreamToString(*lines, text);
    filterEngine.filters[field] = text;
    return filterEngine.setResult;
  }
  static int32_t GetFilter(const char* field, TStream* lines) {
    const std::string& text = filterEngine.filters[field];
    if (!text.empty()) lines->WriteBuffer(text.data(), int32_t(text.size()));
    return 0;
  }
  static int32_t GetFilters(TStream* values, bool) {
    const std::string& text = filterEngine.valuesFilters;
    if (!text.empty()) values->WriteBuffer(text.data(), int32_t(text.size()));
    return 0;
  }
  static void Error(char* buffer, int32_t size) {
    const std::string text = "no such member";
    text.copy(buffer, size_t(size - 1));
    buffer[std::min<size_t>(text.size(), size_t(size - 1))] = '\0';
  }

  TCubeLibrary library_;
};

}  // namespace vq::test
