// Apart from the other start-up units: the memory table's variant types and
// the print engine's value types share a name, so no unit may hold both.
#include "shell/printhooks.h"

#include <string>
#include <vector>

#include "olap/memorytable.h"
#include "olap/reportcalls.h"
#include "print/viewer/viewbills.h"
#include "refs/refremote.h"
#include "rtl/variant.h"

namespace vq {

void InstallViewerStatements() {
  SQLQueryHook.Set([](const std::string& text, const std::string& mode, int32_t) {
    TMemoryTable table = SQLExecOnServer(RefServerName, text, mode);
    TSQLRows rows;
    for (const TMemFieldDef& def : table.FieldDefs()) rows.Columns.push_back(def.Name);
    table.First();
    while (table.Next()) {
      std::vector<std::string>& row = rows.Rows.emplace_back();
      for (size_t field = 0; field < rows.Columns.size(); ++field)
        row.push_back(VarToStr(table.Value(static_cast<int32_t>(field))));
    }
    return rows;
  });
}

}  // namespace vq
