// The numbered English texts of the cube engine's messages, the cube
// window's commands and hints, and the OLAP report's captions and messages.
// Code asks by number; the text passes through a replaceable translation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// The table's text for number; empty for a number not in it.
std::string_view CubeConstText(int32_t number);
// The table's text translated with the program's dictionary.
std::string GetCubeConst(int32_t number);
// How many numbers the table holds.
int CubeConstCount();

// Numbers the program's own code asks for.
inline constexpr int32_t sCubeTotals = 371;
inline constexpr int32_t sCubeNoEntryPoint = 6006;
inline constexpr int32_t sCubeReportNameInUse = 6007;
inline constexpr int32_t sCubeReportName = 6508;
inline constexpr int32_t sCubeSaveReport = 6509;
inline constexpr int32_t sCubeItems = 6513;
inline constexpr int32_t sCubeSaveReportAs = 6515;

}  // namespace vq
