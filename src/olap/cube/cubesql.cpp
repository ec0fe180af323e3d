#include "olap/cube/cubesql.h"

#include <pugixml.hpp>

#include "core/system/errors.h"
#include "core/text/utf8.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "olap/sql/sqlmacro.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eCubeSQLFromXML{.Code = 7268,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format = "Exception \"%s.%s\" loading SQL for cube \"%s\"(%d) from XML"};

namespace {

TExtBaseConfig* FindConfig(int32_t configIdent) {
  if (configIdent == 0) return nullptr;
  return ObjectAs<TExtBaseConfig>(FindItemByRefNo(kExtBaseConfigsRefNo, configIdent, false));
}

}  // namespace

bool IsXMLSQLText(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && uint8_t(text[at]) <= 32) ++at;
  const std::string head = LowerCase(std::string(text.substr(at, 6)));
  return head.starts_with("<?xml") || head.starts_with("<query");
}

std::string ReadSQLFromXMLForDialect(std::string_view text, int32_t baseDialect) {
  pugi::xml_document doc;
  // The bytes are taken as they are; the declared encoding decides below.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  if (!parsed) throw Exception(std::string("XML: ") + parsed.description());
  bool utf8 = false;
  for (pugi::xml_node node : doc.children())
    if (node.type() == pugi::node_declaration) utf8 = SameText(node.attribute("encoding").value(), "UTF-8");
  pugi::xml_node chosen, anyDialect;
  for (pugi::xml_node sql : doc.child("query").children("SQL")) {
    const int dialect = sql.attribute("dialect").as_int(0);
    if (dialect == baseDialect) {
      chosen = sql;
      break;
    }
    if (dialect == 0) anyDialect = sql;
  }
  if (!chosen) chosen = anyDialect;
  if (!chosen) return {};
  const std::string sql = chosen.text().get();
  return utf8 ? Utf8ToAnsiCharset(sql, 1) : sql;
}

std::string ReadSQLFromXML(std::string_view text, int32_t configIdent) {
  TExtBaseConfig* config = FindConfig(configIdent);
  return ReadSQLFromXMLForDialect(text, config ? config->GetBaseDialect().Value() : 0);
}

std::string LoadSQLQuery(Tvq7OlapCube* cube, int32_t configIdent) {
  std::string sql = cube->GetBlobString("SQLQuery");
  if (configIdent == 0) return sql;
  if (IsXMLSQLText(sql)) {
    try {
      sql = ReadSQLFromXML(sql, configIdent);
    } catch (const Exception& e) {
      WriteToLog(1, e.Message());
      ProcessErrorDescr(eCubeSQLFromXML, {e.ClassName(), e.Message(), cube->FName.Value(), cube->GetIdent()});
    }
  }
  if (TExtBaseConfig* config = FindConfig(configIdent)) {
    auto* dialect =
        ObjectAs<TBaseDialect>(FindItemByRefNo(kBaseDialectsRefNo, config->GetBaseDialect().Value(), false));
    if (dialect && !dialect->FSQLPreProcDef.empty()) {
      std::string defs = dialect->FSQLPreProcDef;
      // Definitions end on a line of their own so the query's first line stays whole.
      if (defs.back() != '\n') defs += "\r\n";
      sql = defs + sql;
    }
    PreprocessSQL(sql);
  }
  return sql;
}

}  // namespace vq
