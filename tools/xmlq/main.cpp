// vq7-xmlq DATABASE: answers one XML query (root VQ7Query) read from standard
// input over the collections of a references database (the vq7.sqlite of a
// reference server's data folder), and writes the answer document to
// standard output. The database is read as the reference server reads it.
#include <iostream>
#include <iterator>
#include <string>

#include "core/rpc.h"
#include "http/xmlexec.h"
#include "http/xmlrefcmds.h"
#include "kernel/netkernel.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "localdb/refsbase.h"
#include "localdb/sqlitekinds.h"
#include "refload/refloader.h"
#include "refload/startup.h"
#include "refs/netsecrets.h"
#include "refs/refserver.h"
#include "rtl/sysutils.h"

namespace {

constexpr const char* kStationName = "VQ7XMLQ";

int Run(const std::string& database) {
  // Nobody calls in (the kernel does not listen): the answer is the program's own work.
  vq::StartUnattendedProgram("vq7-xmlq", vq::OnlyOwnWorkSeesSecrets);
  // A kernel that talks to nobody: the reference manager needs one, and it names the station.
  vq::TNetSettings settings;
  settings.StationName = kStationName;
  settings.Listen = false;
  vq::TNetKernel kernel(settings);
  vq::SetNetKernel(&kernel);
  kernel.Start();
  const vq::TVQDBIntf& driver = vq::TvqdbSQLiteCMN::Class();
  driver.OpenDBAlias(database, "", vq::TRefsBaseIntf::GetAlias());
  vq::TRefsBaseIntf::SetDBIntfClass(&driver);
  vq::TRefsBaseIntf::CreateItemSaveLoad(nullptr);
  if (!vq::StartReferenceServer(true, kStationName, false)) throw vq::Exception("The reference manager did not start");
  vq::TRefCreationOptions options;
  options.ServerName = kStationName;
  options.Remote = false;
  vq::CreateReferencesEx(options);
  vq::LoadReferences(false, {});
  // As the server does: what the load order leaves out is asked for too.
  vq::LoadRemainingCollections();
  vq::RegisterXMLReadingCommands();
  const std::string request((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::cout << vq::CreateXMLExecutor()->ProcessRequest(nullptr, request, 0);
  vq::StopReferenceServer();
  kernel.Stop();
  vq::SetNetKernel(nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  if (argc != 2) {
    std::cerr << "usage: vq7-xmlq DATABASE < request.xml\n";
    return 2;
  }
  vq::TTask0Scope task0;
  try {
    return Run(argv[1]);
  } catch (const vq::Exception& e) {
    std::cerr << "vq7-xmlq: " << e.ClassName() << ": " << e.Message() << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "vq7-xmlq: " << e.what() << std::endl;
  }
  return 1;
}
