// Named templates of a module's parameter values, kept by the reference
// server: the list every device tree offers in "&Save Settings" and "&Load
// Settings", and what a template line shows for the selected module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vq {

class TCashParamList;
class THardNode;
class TServerCalls;

inline constexpr const char* kDeviceTemplatesFunction = "RefDefaultWMParametersOP";
inline constexpr int32_t kDeviceTemplateSave = 0;
inline constexpr int32_t kDeviceTemplateLoad = 1;
inline constexpr int32_t kDeviceTemplateList = 2;
inline constexpr int32_t kDeviceTemplateTimeout = 30000;
// The server's answer for a template it does not keep.
inline constexpr int32_t kNoDeviceTemplateCode = 5132;

// Whether the reference server is connected through calls to keep templates
// (a tree edited without one has none).
bool DeviceTemplatesReachable(TServerCalls& calls);

// The list last read from the server, shared by every device tree: one line
// per template, "FILE" (the module's default) or "FILE:NAME".
std::vector<std::string>& DeviceTemplateNames();
// Reads the list from the server into DeviceTemplateNames(); a failed call
// raises and leaves the list as it was.
void ReadDeviceTemplateNames(TServerCalls& calls);

// Stores values under line.
void SaveDeviceTemplate(TServerCalls& calls, const std::string& line, TCashParamList& values);
// Puts the values of line into values; false (values untouched) when the
// server keeps no such template and missingOk, else its refusal raises.
bool LoadDeviceTemplate(TServerCalls& calls, const std::string& line, TCashParamList& values, bool missingOk);

// What the template action of line shows for node: nothing when the line
// belongs to another module (or node holds none); else the template's name,
// or the translated "Default" for the module's default template.
std::optional<std::string> DeviceTemplateCaption(const std::string& line, const THardNode* node);

}  // namespace vq
