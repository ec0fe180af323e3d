#include "refserv/refservmodules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/system/rpc.h"
#include "domain/settings/parameters.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/sync/netsecrets.h"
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

void SaveWorkModules(const std::string& folder) {
  TWModDescList* list = GetWorkModDescList(false);
  if (list->GetCount() == 0) return;
  std::filesystem::create_directories(folder);
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TWModDescript* descript = list->Descript(i);
    // The file and the ident make the key; dots would read as extensions.
    std::string name = descript->FFileName + "_" + std::to_string(descript->FModIdent);
    std::replace(name.begin(), name.end(), '.', '_');
    descript->SaveToFile((std::filesystem::path(folder) / (name + kWorkModuleFileExt)).string());
  }
}

namespace {

// The station whose configuration the item is (a cash station or a cash
// group's server); empty for any other item.
std::string OwnerStation(TReferentItem* item) {
  if (auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(item))) return station->FNetName;
  if (auto* group = ObjectAs<TCashGroup>(static_cast<TObject*>(item))) return group->FNetName;
  return {};
}

// The session user holds the edit right of the parameters the item's
// secrets belong to: a password parameter's own edit right, the system
// parameters' update right for a station's configuration. A right of its
// own, never the "any user" of right 0.
bool SessionUserEditsParametersOf(TReferentItem* item) {
  int32_t right = 0;
  if (auto* parameter = ObjectAs<TParameter>(static_cast<TObject*>(item))) {
    right = parameter->FEditRight;
  } else if (TReferentCollection* parameters = CollectionByRefNo(kParametersRefNo)) {
    right = parameters->GetUpdateRight();
  }
  return right > 0 && SessionUserHasPrivilege(right);
}

}  // namespace

bool CallerSeesParamSecrets(TReferentItem* item) {
  if (CurrentRPCConnection() == 0) return true;
  try {
    if (SessionUser().Admin) return true;
    if (item == nullptr) return false;
    if (SessionUserEditsParametersOf(item)) return true;
  } catch (const Exception&) {
    return false;
  }
  const std::string owner = OwnerStation(item);
  return !owner.empty() && SameText(owner, CurrentRPCFromServer());
}

void RegisterWorkModuleFunctions(const std::string& folder) {
  // The list is filled at the start and only read afterwards.
  RegisterOwnServerFunction("AGetWorkModDescList", [](const TArrayOfConst&, TArrayOfConst& results) {
    SessionUser();
    results.emplace_back(static_cast<TObject*>(GetWorkModDescList(false)));
  });
  RegisterOwnServerFunction("AGetWorkModFile", [folder](const TArrayOfConst& args, TArrayOfConst& results) {
    SessionUser();
    const std::string name = args.empty() ? std::string() : RPCArgToStr(args[0]);
    std::error_code failed;
    const std::filesystem::path file = std::filesystem::path(folder) / name;
    if (!IsBareModuleFileName(name) || folder.empty() || !std::filesystem::is_regular_file(file, failed))
      throw EFOpenError("The server keeps no file of work module '" + name + "'");
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw EFOpenError("The file of work module '" + name + "' cannot be read");
    results.emplace_back(std::move(bytes));
  });
}

void UnloadWorkModules() { GetWorkModDescList(false)->FreeAll(); }

}  // namespace vq
