#include "shell/exchange/adoaliases.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/text/localize.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "inspector/base/inspectordata.h"
#include "inspector/base/propaliases.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/rescontainer.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"

namespace vq {

namespace {

namespace fs = std::filesystem;

bool WriteAliasFile(const std::string& folder, const std::string& name, const TvqAliases& aliases) {
  if (aliases.PropertyCount() == 0) return false;
  WriteFileDurably((fs::path(folder) / name).string(), aliases.GetAsText(), TFileSync::No);
  return true;
}

// Runs write once per translation language (0 main, 1 alternative), with
// that language active; the active one comes back afterwards.
int ForEachLanguage(const std::function<bool(char letter)>& write) {
  TDictList& dictionaries = DictList();
  const int active = dictionaries.GetActiveDictIndex();
  ScopeExit restore([&] { dictionaries.SetActiveDictIndex(active, false); });
  int written = 0;
  const char letters[] = {'M', 'A'};
  for (int language = 0; language < 2; ++language) {
    if (language >= dictionaries.GetDictCount() && language > 0) break;
    dictionaries.SetActiveDictIndex(language, false);
    if (write(letters[language])) ++written;
  }
  return written;
}

}  // namespace

int WriteReferenceAliasFiles(const std::string& folder) {
  return ForEachLanguage([&](char letter) {
    TvqAliasGroupRec rec;
    rec.Language = InspectorData().AliasLanguage();
    if (!QueryAliasGroup(rec)) return false;
    TvqAliases aliases;
    ApplyAliasGroup(aliases, nullptr, rec, nullptr);
    return WriteAliasFile(folder, std::string(1, letter) + "VQ7Aliases", aliases);
  });
}

int WriteCheckTableAliasFiles(const std::string& folder) {
  TReferentCollection* tables = CollectionByRefNo(kCheckTablesRefNo);
  if (tables == nullptr) return 0;
  return ForEachLanguage([&](char letter) {
    bool any = false;
    for (int i = 0; i < tables->GetCount(); ++i) {
      auto* table = ObjectAs<TCheckTable>(tables->Item(i));
      if (table == nullptr || table->FTableName.Value().empty() || table->GetFields() == nullptr) continue;
      TvqAliases aliases;
      TCheckTableFields& fields = *table->GetFields();
      for (int f = 0; f < fields.GetCount(); ++f) {
        auto* field = ObjectAs<TCheckTableField>(fields.GetItem(f));
        if (field == nullptr || field->FFieldName.Value().empty()) continue;
        aliases.AddProperty(nullptr, field->FFieldName.Value(), false, true, TvqAliasOptions{aoEnabled, aoVisible},
                            field->GetName().Value(), Translate(field->FDesc.Value()));
      }
      any |= WriteAliasFile(folder, std::string(1, letter) + table->FTableName.Value(), aliases);
    }
    return any;
  });
}

std::string BuildExportDescriptions(const std::string& baseName, const std::string& tempRoot) {
  std::string set;
  if (SameText(baseName, "VQ7"))
    set = "VQ7Aliases";
  else if (SameText(baseName, "CheckBase"))
    set = "ChkAliases";
  else
    return {};
  // A private folder of its own: fixed names in a shared temporary folder
  // could be planted or left over from an earlier run.
  std::string pattern = (fs::path(tempRoot) / ("vq7desc-" + set + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw EFCreateError("Cannot create a folder in " + tempRoot);
  const std::string folder = (fs::path(pattern) / set).string();
  fs::create_directory(folder);
  const int files = set == "VQ7Aliases" ? WriteReferenceAliasFiles(folder) : WriteCheckTableAliasFiles(folder);
  if (files == 0) {
    std::error_code ec;
    fs::remove_all(pattern, ec);
    return {};
  }
  const std::string container = (fs::path(pattern) / ("man" + set + ".VQ7bak")).string();
  BuildFolderContainer(folder, container);
  return container;
}

std::string ExportDescriptionsDestination(const std::string& baseName) {
  if (SameText(baseName, "VQ7")) return kReferenceAliasesUpload;
  if (SameText(baseName, "CheckBase")) return kCheckTableAliasesUpload;
  return {};
}

TExportDescriptions::TExportDescriptions(const std::string& baseName)
    : file_(BuildExportDescriptions(baseName, fs::temp_directory_path().string())),
      destination_(ExportDescriptionsDestination(baseName)) {}

TExportDescriptions::~TExportDescriptions() {
  if (file_.empty()) return;
  std::error_code ec;
  fs::remove_all(fs::path(file_).parent_path(), ec);
}

void TExportDescriptions::Upload() const {
  if (!file_.empty()) ADOExportDescriptionsHook(file_, destination_);
}

void DefaultUploadExportDescriptions(const std::string& file, const std::string& destination) {
  SendFileToServer(RefServerName, file, destination);
}

}  // namespace vq
