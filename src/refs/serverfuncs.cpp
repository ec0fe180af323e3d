#include "refs/serverfuncs.h"

#include "rtl/sysutils.h"

namespace vq {

bool IsSecretCall(std::string_view function) {
  return SameText(function, kRefDoUserLogin) || SameText(function, kRefSetEmpPassword) ||
         SameText(function, kRefExportQDB2SQL);
}

}  // namespace vq
