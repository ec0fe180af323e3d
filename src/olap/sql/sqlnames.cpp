#include "olap/sql/sqlnames.h"

#include <cctype>

#include "localdb/base/sqlcallbacks.h"

namespace vq {

bool IsPlainIdentifier(std::string_view name) {
  if (name.empty()) return false;
  bool partEmpty = true;
  for (char c : name) {
    if (c == '.') {
      if (partEmpty) return false;
      partEmpty = true;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      partEmpty = false;
    } else {
      return false;
    }
  }
  return !partEmpty;
}

const std::string& CheckPlainIdentifier(const std::string& name) {
  if (!IsPlainIdentifier(name)) throw ESQLSuppException("Invalid SQL identifier: " + name);
  return name;
}

std::string EscapeSQLString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string DescribeSQLError(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e))
    return std::string(ex->ClassName()) + ": " + MaskSQLSecrets(ex->Message());
  return std::string("Exception: ") + MaskSQLSecrets(e.what());
}

std::string SQLStringLiteral(std::string_view text) { return "'" + EscapeSQLString(text) + "'"; }

}  // namespace vq
