#include "refs/server/serverfuncs.h"

#include "rtl/sysutils.h"

namespace vq {

bool IsSecretCall(std::string_view function) {
  return SameText(function, kRefDoUserLogin) || SameText(function, kRefSetEmpPassword) ||
         SameText(function, kRefExportQDB2SQL) || SameText(function, "RefSetEmployeePassword") ||
         SameText(function, "RefSetEmployeeCardCode") || SameText(function, "RefGetEmployeeCardCode");
}

}  // namespace vq
