#include "refserv/refservmodules.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/rpc.h"
#include "domain/workmodules.h"
#include "refserv/refservlogin.h"
#include "rtl/classes.h"
#include "rtl/sysutils.h"

namespace vq {

int LoadWorkModules(const std::string& folder) {
  TWModDescList* list = GetWorkModDescList(false);
  list->FreeAll();
  std::error_code missing;
  if (folder.empty() || !std::filesystem::is_directory(folder, missing)) return 0;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file() && SameText(entry.path().extension().string(), kWorkModuleFileExt))
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    auto descript = std::make_unique<TWModDescript>();
    try {
      descript->LoadFromFile(file.string());
    } catch (const std::exception& e) {
      throw EReadError("Work module description " + file.string() + " cannot be read: " + e.what());
    }
    if (TWModDescript* known = list->FindModule(descript->FFileName, descript->FModIdent))
      known->Assign(descript.get());
    else
      list->AddSorted(descript.release());
  }
  return list->GetCount();
}

void RegisterWorkModuleFunctions() {
  // The list is filled at the start and only read afterwards.
  RegisterOwnServerFunction("AGetWorkModDescList", [](const TArrayOfConst&, TArrayOfConst& results) {
    SessionUser();
    results.emplace_back(static_cast<TObject*>(GetWorkModDescList(false)));
  });
}

void UnloadWorkModules() { GetWorkModDescList(false)->FreeAll(); }

}  // namespace vq
