// Apart from the other start-up units: the memory table's variant types and
// the print engine's value types share a name, so no unit may hold both.
#include "shell/hooks/printhooks.h"

#include <string>
#include <vector>

#include "core/system/servercalls.h"
#include "localdb/base/dataset.h"
#include "olap/cube/memorytable.h"
#include "olap/sql/reportcalls.h"
#include "print_viewer/viewbills.h"
#include "refs/sync/refremote.h"
#include "rtl/datetime.h"
#include "rtl/variant.h"

namespace vq {

namespace {

// A field's value as the viewers show it: dates and times as such, not as
// the day numbers the table keeps them in.
std::string FieldText(const Variant& value, int32_t dataType) {
  if (value.IsNull()) return {};
  switch (static_cast<TFieldType>(dataType)) {
    case TFieldType::ftDate:
      return DateToStr(TDateTime(value.AsDouble()));
    case TFieldType::ftTime:
      return TimeToStr(TDateTime(value.AsDouble()));
    case TFieldType::ftDateTime:
      return DateTimeToStr(TDateTime(value.AsDouble()));
    default:
      return VarToStr(value);
  }
}

}  // namespace

void InstallViewerStatements() {
  SQLQueryHook.Set([](const std::string& text, const std::string& mode, int32_t) {
    TMemoryTable table = SQLExecOnServer(ProgramServerCalls(), RefServerName, text, mode);
    TSQLRows rows;
    std::vector<int32_t> types;
    for (const TMemFieldDef& def : table.FieldDefs()) {
      rows.Columns.push_back(def.Name);
      types.push_back(def.DataType);
    }
    table.First();
    while (table.Next()) {
      std::vector<std::string>& row = rows.Rows.emplace_back();
      for (size_t field = 0; field < rows.Columns.size(); ++field)
        row.push_back(FieldText(table.Value(static_cast<int32_t>(field)), types[field]));
    }
    return rows;
  });
}

}  // namespace vq
