#include "refserv/refservwmtemplates.h"

#include <memory>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/stations.h"
#include "localdb/base/dataset.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"

namespace vq {

tErrorDescr eBadWMTemplateName{.Code = 5131,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "%s: a module and template name is plain text of 1 to %d characters"};
tErrorDescr eNoWMTemplate{
    .Code = 5132, .Raise = 1, .NoLastError = 1, .Format = "%s: there is no parameter template %s"};

namespace {

const TVQDBIntf& TemplatesDb() { return TvqdbSQLiteCMN::Class(); }

// Stored as hex text, so the bytes of the values survive any column affinity.
std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string FromHex(const std::string& text) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out += char(nibble(text[i]) << 4 | nibble(text[i + 1]));
  return out;
}

// The module file and the template name of a line (empty for the
// module's default); both checked.
std::pair<std::string, std::string> SplitLine(const std::string& line) {
  const std::size_t colon = line.find(':');
  std::string file = line.substr(0, colon);
  std::string name = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  if (!IsPlainWMTemplateName(file) || (colon != std::string::npos && !IsPlainWMTemplateName(name)))
    ProcessErrorDescr(eBadWMTemplateName,
                      {TVarRec(std::string(kRefDefaultWMParametersOP)), TVarRec(int32_t(kMaxWMTemplateNameChars))});
  return {std::move(file), std::move(name)};
}

void CheckStationsRight(bool change) {
  const TServerUser user = CheckSessionPrivilege(0);
  TReferentCollection* stations = CollectionByRefNo(kStationsRefNo);
  if (stations == nullptr)
    ProcessErrorDescr(eNotAvailable,
                      {TVarRec(std::string(kRefDefaultWMParametersOP)), TVarRec(std::string("cash stations"))});
  if (!SessionUserHasPrivilege(change ? stations->GetUpdateRight() : stations->GetViewRight()))
    ProcessErrorDescr(change ? eNoUpdateRight : eNoViewRight,
                      {TVarRec(user.Name), TVarRec(stations->GetCollectionName())});
}

// The values a load answers; the kernel writes them after the call returns.
std::unique_ptr<TCashParamList>& LoadedValues() {
  static std::unique_ptr<TCashParamList> values;
  return values;
}

void DefaultWMParametersOP(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string line = GetConstArgStr(args, 0, "");
  const std::int32_t kind = GetConstArgInt(args, 1, -1);
  if (kind != kWMTemplateSave && kind != kWMTemplateLoad && kind != kWMTemplateList)
    ProcessErrorDescr(eBadRequest, {TVarRec(std::string(kRefDefaultWMParametersOP))});
  CheckStationsRight(kind != kWMTemplateList);
  const std::string& alias = TRefsBaseIntf::GetAlias();
  if (kind == kWMTemplateList) {
    auto rows = TemplatesDb().executeQuery(
        alias, "SELECT [FILENAME], [NAME] FROM [PRIV].[WMPARAMTEMPLATES] ORDER BY [FILENAME], [NAME]", {});
    std::string list;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      list += rows->Fields(0).AsString();
      if (!rows->Fields(1).AsString().empty()) list += ":" + rows->Fields(1).AsString();
      list += "\r\n";
    }
    results.emplace_back(list);
    return;
  }
  const auto [file, name] = SplitLine(line);
  if (kind == kWMTemplateSave) {
    auto* values = args.size() > 2 && args[2].VType == vtObject ? ObjectAs<TCashParamList>(args[2].VObject()) : nullptr;
    if (values == nullptr) ProcessErrorDescr(eBadRequest, {TVarRec(std::string(kRefDefaultWMParametersOP))});
    TemplatesDb().executeCommand(alias,
                                 "INSERT OR REPLACE INTO [PRIV].[WMPARAMTEMPLATES] ([FILENAME], [NAME], [VALUESDATA]) "
                                 "VALUES (:F, :N, :V)",
                                 {TVarRec(file), TVarRec(name), TVarRec(ToHex(ObjectToNetString(values)))});
    results.emplace_back(true);
    return;
  }
  auto rows = TemplatesDb().executeQuery(
      alias, "SELECT [VALUESDATA] FROM [PRIV].[WMPARAMTEMPLATES] WHERE [FILENAME] = :F AND [NAME] = :N",
      {TVarRec(file), TVarRec(name)});
  rows->First();
  if (rows->Eof()) ProcessErrorDescr(eNoWMTemplate, {TVarRec(std::string(kRefDefaultWMParametersOP)), TVarRec(line)});
  auto values = std::make_unique<TCashParamList>();
  if (!NetStringToObject(*values, FromHex(rows->Fields(0).AsString())))
    ProcessErrorDescr(eNoWMTemplate, {TVarRec(std::string(kRefDefaultWMParametersOP)), TVarRec(line)});
  LoadedValues() = std::move(values);
  results.emplace_back(static_cast<TObject*>(LoadedValues().get()));
}

}  // namespace

bool IsPlainWMTemplateName(const std::string& text) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++chars) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return chars >= 1 && chars <= kMaxWMTemplateNameChars;
}

void RegisterWMTemplateFunctions() {
  // The module file is compared without case, as configurations compare it.
  TemplatesDb().executeCommand(TRefsBaseIntf::GetAlias(),
                               "CREATE TABLE IF NOT EXISTS [PRIV].[WMPARAMTEMPLATES] ([FILENAME] TEXT COLLATE NOCASE, "
                               "[NAME] TEXT, [VALUESDATA] TEXT, PRIMARY KEY ([FILENAME], [NAME]))",
                               {});
  RegisterOwnServerFunction(kRefDefaultWMParametersOP, DefaultWMParametersOP, 100, 0xFFFC, 0, 0, "",
                            TCashParamList::StaticClass());
}

}  // namespace vq
