// The reference server's report-server part sits in a library above it (it
// pivots cube rows and reaches the reporting database through the reporting
// library); the program's start-up fills these hooks. Their defaults make a
// server without reporting: no report-server functions, demo cubes without
// built data, and cube builds refused.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/hook.h"

namespace vq {

struct TReportServerSettings {
  // This server's network name: the report-server item that carries it is
  // the one served.
  std::string StationName;
  // The reporting database's connection parameters ([RefServer]
  // SQLServerLink) for the report server item's configuration; empty: none.
  // Never logged.
  std::string SQLServerLink;
};

// Registers the report-server functions.
inline Hook<void(const TReportServerSettings&)> RegisterReportServerHook{[](const TReportServerSettings&) {}};
// Stores each demo cube's rows as its built data (the demo is being made).
inline Hook<void()> StoreDemoCubeDataHook{[] {}};
// The program setting that names the end of the demo's sales, a day
// (yyyy-mm-dd) or a moment (yyyy-mm-dd hh:nn:ss); the demo's sales fill it
// with the moment they are made when it is unset.
inline constexpr const char* kDemoSalesUntilSetting = "DemoSalesUntil";
// Builds a cube again for the session user ("recalcuateCube").
void RefuseCubeBuild(int32_t cube);
inline Hook<void(int32_t cube)> RecalculateCubeHook{&RefuseCubeBuild};

}  // namespace vq
