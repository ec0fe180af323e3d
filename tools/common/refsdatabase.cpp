#include "common/refsdatabase.h"

#include "core/system/rpc.h"
#include "kernel/netkernel.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/refloader.h"
#include "refload/startup.h"
#include "refs/server/refserver.h"
#include "refs/sync/netsecrets.h"
#include "rtl/sysutils.h"

namespace vq::tools {

TReferencesDatabase::TReferencesDatabase(const std::string& database, const std::string& programName,
                                         const std::string& stationName) {
  // Nobody calls in (the kernel does not listen): the answer is the program's own work.
  StartUnattendedProgram(programName, OnlyOwnWorkSeesSecrets);
  // A kernel that talks to nobody: the reference manager needs one, and it names the station.
  TNetSettings settings;
  settings.StationName = stationName;
  settings.Listen = false;
  kernel_ = std::make_unique<TNetKernel>(settings);
  SetNetKernel(kernel_.get());
  kernel_->Start();
  const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
  driver.OpenDBAlias(database, "", TRefsBaseIntf::GetAlias());
  TRefsBaseIntf::SetDBIntfClass(&driver);
  TRefsBaseIntf::CreateItemSaveLoad(nullptr);
  if (!StartReferenceServer(true, stationName, false)) throw Exception("The reference manager did not start");
  TRefCreationOptions options;
  options.ServerName = stationName;
  options.Remote = false;
  CreateReferencesEx(options);
  LoadReferences(false, {});
  // As the server does: what the load order leaves out is asked for too.
  LoadRemainingCollections();
}

TReferencesDatabase::~TReferencesDatabase() {
  StopReferenceServer();
  kernel_->Stop();
  SetNetKernel(nullptr);
}

}  // namespace vq::tools
