// The cash servers of the demo chain and its report server: one cash group
// per restaurant and a spare one at the first restaurant that is out of
// use, so the synchronisation switches and the FTP command have servers to
// name.
#include "domain/halls/restaurants.h"
#include "domain/olap/extbases.h"
#include "domain/stations/stations.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

struct TDemoCashServer {
  int32_t Ident;
  const char* Name;
  const char* NetName;
  int32_t Restaurant;
  bool Active;
  bool OnLine;
};

constexpr TDemoCashServer kCashServers[] = {
    {1, "Riverside cash server", "RIVERSIDE-CS", kDemoRiverside, true, true},
    {2, "Hilltop cash server", "HILLTOP-CS", kDemoHilltop, true, false},
    {3, "Riverside spare server", "RIVERSIDE-SPARE", kDemoRiverside, false, false},
};

}  // namespace

void BuildExchangeDemo() {
  for (const TDemoCashServer& s : kCashServers) {
    auto* group = NewDemoItemOfCollection<TCashGroup>(kCashGroupsRefNo, s.Ident);
    group->SetName(dynstr040(s.Name));
    group->SetNetName(s.NetName);
    group->FRestaurant = TLinkToRestaurant(s.Restaurant);
    group->FOnLine = s.OnLine;
    group->SetStatus(s.Active ? rsActive : rsInactive);
    group->Post();
  }
}

}  // namespace vq
