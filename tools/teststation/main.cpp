// vq7-teststation <ini file>: a client station that an end-to-end test drives
// line by line over its standard input. Each command answers one line,
// "OK ..." or "ERR <code> <message>":
//   load <collection>                 the collection from the server: "OK <version> <items>"
//   lock <collection> <ident>         "OK 1" locked, "OK 0" refused
//   lockas <collection> <ident> <station>   the same, naming another station
//   unlock <collection> <ident>
//   print <collection> <ident>        "OK <name>" as the server holds it
//   show <collection> <ident>         "OK <name> <version>" as this station holds it
//   edit <collection> <ident> <name>  renames the loaded item in a committed transaction
//   connect                           "OK" once connected to the server, else the refusal
//   quit
#include <iostream>
#include <sstream>

#include "core/rpc.h"
#include "domain/nameditems.h"
#include "domain/startup.h"
#include "kernel/taskkernel.h"
#include "refs/netreader.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "refs/netsync.h"
#include "refs/refremote.h"
#include "refs/refserver.h"
#include "refs/synchronizer.h"
#include "refs/transactions.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

std::string Failure() {
  return "ERR " + std::to_string(GetRPCErrorCode()) + " " + ErrorKernel().ErrorInfo().LastMessage;
}

std::string Run(const std::string& line, const std::string& station) {
  std::istringstream in(line);
  std::string command, collection;
  int32_t ident = 0;
  in >> command >> collection >> ident;
  TRefRemote remote("S", collection, station);
  if (command == "load") {
    TReferentCollection* local = FindCollectionByName(collection, false, false);
    if (!local) {
      local = new TReferentCollection(TNamedItem::StaticClass(), 16, 16);
      local->SetName(collection);
      local->SetRemoteServer("S");
      local->SetRemoteSource(true);
      local->GetSynchronizerObject()->SetServerName("S");
    }
    TCollectionRequest request;
    request.Subscribe = true;
    TCollectionAnswer answer;
    local->GetSynchronizerObject()->GetCollection(request, answer);
    TBytesStream stream(std::vector<uint8_t>(answer.Data.begin(), answer.Data.end()));
    if (!answer.Data.empty()) local->LoadFromStream(stream, false);
    local->SetVersion(answer.Version);
    local->MarkLoaded();
    return "OK " + std::to_string(answer.Version) + " " + std::to_string(local->GetCount());
  }
  if (command == "edit") {
    std::string name;
    in >> name;
    TReferentCollection* local = FindCollectionByName(collection, false, true);
    auto* item = static_cast<TNamedItem*>(FindItem(local, ident, true));
    SetRefTransactionActive(true);
    ScopeExit close([] { SetRefTransactionActive(false); });
    item->FName = dynstr040(name);
    TRefTransactionManager* manager = GetRefTransactionManagerObject();
    manager->AddAction(item, otRefWriteRecord);
    return manager->Commit() ? "OK" : "ERR 0 commit refused";
  }
  if (command == "lock" || command == "lockas") {
    std::string as;
    in >> as;
    TRefRemote named("S", collection, command == "lockas" ? as : station);
    bool missing = false, lockedNow = false;
    uint32_t version = 0;
    bool locked = named.LockRecord(ident, false, 0, missing, version, lockedNow);
    if (!locked && GetRPCErrorCode() != 0) return Failure();
    return locked ? "OK 1" : "OK 0";
  }
  if (command == "unlock") {
    remote.UnLockRecord(ident, 0);
    return "OK";
  }
  if (command == "connect") {
    try {
      NetKernel()->Connect("S", 3000);
    } catch (const ENetError& e) {
      return "ERR " + std::to_string(e.Code) + " " + e.Message();
    }
    return "OK";
  }
  if (command == "show") {
    TReferentCollection* local = FindCollectionByName(collection, false, true);
    auto* item = static_cast<TNamedItem*>(FindItem(local, ident, false));
    if (!item) return "ERR 406 no item " + std::to_string(ident);
    return "OK " + item->FName.Value() + " " + std::to_string(local->GetVersionValue());
  }
  if (command == "print") {
    std::string data;
    if (!remote.ReadRecord(ident, false, true, data)) return Failure();
    TNamedItem item;
    if (!NetStringToObject(item, data)) return "ERR 0 unreadable item";
    return "OK " + item.FName.Value();
  }
  return "ERR 0 unknown command " + command;
}

}  // namespace
}  // namespace vq

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vq7-teststation <ini file>\n";
    return 2;
  }
  vq::TTask0Scope task0;
  vq::InitDomainModel();
  vq::TMemIniFile ini(argv[1]);
  vq::TNetKernel kernel(vq::ReadNetSettings(ini));
  vq::SetNetKernel(&kernel);
  kernel.Start();
  // Every station runs the server half too; its task receives the server's events.
  vq::InstallNetSynchronizer();
  if (!vq::StartReferenceServer(true, kernel.StationName(), false)) return 1;
  std::string line;
  std::cout << "READY" << std::endl;
  for (;;) {
    bool more = false;
    {
      // Other tasks run while the station waits for its next command.
      vq::TBatonRelease release;
      more = static_cast<bool>(std::getline(std::cin, line));
    }
    if (!more || line == "quit") break;
    std::string answer;
    vq::ErrorKernel().ErrorInfo().ErrorStack.clear();
    try {
      answer = vq::Run(line, kernel.StationName());
    } catch (const vq::ERPCRunCdeclException& e) {
      answer = "ERR " + std::to_string(e.InnerCode) + " " + e.Message();
    } catch (const vq::Exception& e) {
      answer = "ERR 0 " + e.Message();
    }
    std::cout << answer << std::endl;
  }
  {
    vq::TBatonRelease release;
    kernel.Stop();
  }
  vq::SetNetKernel(nullptr);
  vq::StopReferenceServer();
  return 0;
}
