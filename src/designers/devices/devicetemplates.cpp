#include "designers/devices/devicetemplates.h"

#include "core/system/rpc.h"
#include "core/system/servercalls.h"
#include "core/text/localize.h"
#include "designers/devices/devicetree.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/hardware.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

// The call on the reference server; false when missingOk and the server
// keeps no such template.
bool CallTemplates(TServerCalls& calls, const TArrayOfConst& args, TRPCResults& results, bool missingOk) {
  if (calls.Call(RefServerName, kDeviceTemplatesFunction, args, results, kDeviceTemplateTimeout,
                 TCashParamList::StaticClass()))
    return true;
  if (missingOk && GetRPCErrorCode() == kNoDeviceTemplateCode) return false;
  TProtocolFrame frame(std::string("RPCExecChecked ") + kDeviceTemplatesFunction + " in " + RefServerName);
  throw ERPCRunCdeclException(RefServerName);
}

}  // namespace

bool DeviceTemplatesReachable(TServerCalls& calls) { return !RefServerName.empty() && calls.Connected(RefServerName); }

std::vector<std::string>& DeviceTemplateNames() {
  static std::vector<std::string> names;
  return names;
}

void ReadDeviceTemplateNames(TServerCalls& calls) {
  TRPCResults results;
  CallTemplates(calls, {TVarRec(std::string()), TVarRec(kDeviceTemplateList)}, results, false);
  const std::string list = results.empty() ? std::string() : RPCArgToStr(results[0]);
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.push_back(std::move(line));
    at = end + 1;
  }
  DeviceTemplateNames() = std::move(names);
}

void SaveDeviceTemplate(TServerCalls& calls, const std::string& line, TCashParamList& values) {
  TRPCResults results;
  CallTemplates(calls, {TVarRec(line), TVarRec(kDeviceTemplateSave), TVarRec(static_cast<TObject*>(&values))}, results,
                false);
}

bool LoadDeviceTemplate(TServerCalls& calls, const std::string& line, TCashParamList& values, bool missingOk) {
  TRPCResults results;
  if (!CallTemplates(calls, {TVarRec(line), TVarRec(kDeviceTemplateLoad)}, results, missingOk)) return false;
  auto* loaded =
      results.empty() || results[0].VType != vtObject ? nullptr : ObjectAs<TCashParamList>(results[0].VObject());
  if (loaded != nullptr) values.Assign(loaded);
  return loaded != nullptr;
}

std::optional<std::string> DeviceTemplateCaption(const std::string& line, const THardNode* node) {
  if (node == nullptr || !node->HasModule()) return std::nullopt;
  const std::string& file = node->FileName;
  // The file name must end at the colon: "A.DLL" owns "A.DLL:x", not "A.DLL2:x".
  if (line.compare(0, file.size(), file) != 0) return std::nullopt;
  if (line.size() > file.size() && line[file.size()] != ':') return std::nullopt;
  if (line.size() <= file.size() + 1) return Translate("Default");
  return line.substr(file.size() + 1);
}

// --- the device tree's template commands

bool TDeviceTreeModel::CanUseTemplates() const { return selected_ != nullptr && selected_->HasModule(); }

void TDeviceTreeModel::SaveTemplate(const std::string& line) {
  if (!CanUseTemplates()) return;
  if (!selected_->Params) selected_->Params = std::make_unique<TCashParamList>();
  SaveDeviceTemplate(calls_, line, *selected_->Params);
}

void TDeviceTreeModel::LoadTemplate(const std::string& line) {
  if (CanUseTemplates()) LoadTemplateInto(selected_, line, false);
}

bool TDeviceTreeModel::SaveTypedTemplate(const std::string& text) {
  if (!CanUseTemplates() || text.empty()) return false;
  SaveTemplate(selected_->FileName + ":" + text);
  ReadTemplateNames();
  return true;
}

bool TDeviceTreeModel::TemplatesReachable() const { return DeviceTemplatesReachable(calls_); }

void TDeviceTreeModel::ReadTemplateNames() { ReadDeviceTemplateNames(calls_); }

bool TDeviceTreeModel::LoadTemplateInto(THardNode* node, const std::string& line, bool missingOk) {
  if (node == nullptr || !node->HasModule()) return false;
  if (Events.OnModuleModifying && !Events.OnModuleModifying()) return false;
  // The values go into the item (and the grid shows them) also when the
  // call fails half way.
  ScopeExit modified([this] {
    if (Events.OnModuleModified) Events.OnModuleModified();
    RefreshGrid();
  });
  if (!node->Params) node->Params = std::make_unique<TCashParamList>();
  return LoadDeviceTemplate(calls_, line, *node->Params, missingOk);
}

}  // namespace vq
