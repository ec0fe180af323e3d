// What the cash stations and devices editor needs on the demo chain beyond
// the stations and modules: a reserve server of the first restaurant's cash
// server (listed right after it), system parameter 112 on (cash drawers are
// logical devices) and parameter 342 naming that cash server as the group
// whose modules the other groups' driver lists offer.
#include "domain/settings/parameters.h"
#include "domain/stations/stations.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"
#include "rtl/sysutils.h"

namespace vq {

void BuildStationDevicesDemo() {
  auto* reserve = NewDemoItemOfCollection<TCashGroup>(kCashGroupsRefNo, kDemoReserveCashGroup);
  reserve->SetName(dynstr040("Riverside reserve server"));
  reserve->SetNetName("RIVERSIDE-RS");
  reserve->FRestaurant = TLinkToRestaurant(1);
  reserve->FParentCashGroup = TLinkToMidServer(1);
  reserve->SetStatus(rsActive);
  reserve->Post();

  auto* drawers = NewDemoItemOfCollection<TParameter>(kParametersRefNo, kDemoDrawersAsDevicesParameter);
  drawers->SetName(dynstr040("Cash drawers as devices"));
  drawers->FParType = ptBoolean;
  drawers->FShortValue = 1;
  drawers->SetParent(TLinkToParameterHierarhy(kDemoParameterGroup));
  drawers->Post();

  auto* reference = NewDemoItemOfCollection<TParameter>(kParametersRefNo, kDemoReferenceGroupParameter);
  reference->SetName(dynstr040("Reference cash group"));
  reference->FParType = ptRef;
  reference->FRefType = kCashGroupsRefNo;
  reference->FShortValue = 1;
  reference->SetParent(TLinkToParameterHierarhy(kDemoParameterGroup));
  reference->Post();
}

}  // namespace vq
