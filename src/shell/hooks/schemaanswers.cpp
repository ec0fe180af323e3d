#include "shell/hooks/schemaanswers.h"

#include <cstdint>

#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "inspector/xsd/xsdcolour.h"
#include "inspector/xsd/xsdcube.h"
#include "inspector/xsd/xsdlinks.h"
#include "olap/cube/memorytable.h"
#include "refedit/forms/anyitems.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/colourrgb.h"

namespace vq {

namespace {
constexpr uint32_t kCubeValuesTimeout = 300000;
}  // namespace

TCubeValuesTable LoadCubeValuesFromServer(int32_t cubeIdent, const std::string& connection) {
  TRPCResults results;
  if (!RPCExecVarRec(RefServerName, "RPCLoadCube2MemTbl",
                     {TVarRec(cubeIdent), TVarRec(int32_t(2)), TVarRec(connection)}, results, kCubeValuesTimeout)) {
    const std::string reason = EReferentException(RefServerName).Message();
    throw EXSDvqLinkToSomeItemExceptions("TXSDvqLinkToCubeItemEditor.GetListFields RPCExecVarRec, Cube: " +
                                         std::to_string(cubeIdent) + (reason.empty() ? "" : "\n" + reason));
  }
  TMemoryTable data;
  data.LoadFromStrings(GetConstArgStr(results, 0, ""), GetConstArgStr(results, 1, ""));
  TCubeValuesTable table;
  for (const TMemFieldDef& def : data.FieldDefs()) table.FieldNames.push_back(def.Name);
  data.First();
  while (data.Next()) {
    auto& row = table.Rows.emplace_back();
    for (size_t f = 0; f < table.FieldNames.size(); ++f)
      row[UpperCase(table.FieldNames[f])] = VarToStr(data.Value(static_cast<int32_t>(f)));
  }
  return table;
}

void InstallSchemaSettingAnswers() {
  XsdItemListFormHook.Set(&EditAnyItemsList);
  LoadCubeValuesHook.Set(&LoadCubeValuesFromServer);
  SystemColourToRGBHook.Set([](std::uint32_t colour) { return ColourNumberToRGB(colour) & 0xFFFFFFu; });
}

}  // namespace vq
