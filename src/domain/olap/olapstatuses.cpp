#include "domain/olap/olapstatuses.h"

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/model/itemedit.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr const char* kDataBlob = "Data";

}  // namespace

Tvq7OLAPCubeStatus* FindStatus4ServAndObject(int32_t server, int32_t refNo, bool create, int32_t object) {
  if (server == 0)
    AssertFailed("Tvq7OLAPCubeStatuses.FindStatus4ServAndObject: illegal report server specified", __FILE__, __LINE__);
  auto* statuses =
      ObjectAs<Tvq7OLAPCubeStatuses>(static_cast<TObject*>(GetCollectionByRefNo(kOlapCubeStatusesRefNo, false, true)));
  if (statuses == nullptr) return nullptr;
  if (Tvq7OLAPCubeStatus* found = statuses->FindStatus(server, refNo, object)) return found;
  if (!create) return nullptr;
  auto* status = static_cast<Tvq7OLAPCubeStatus*>(statuses->CreateNewItem(0));
  EditAndPost(status, [&] {
    status->FRepsServerID = TLinkToReportsServer(server);
    status->FrefNo = refNo;
    status->FobjID = TLinkToSomeItem(object);
  });
  return status;
}

void MarkBuildStarted(Tvq7OLAPCubeStatus* status) {
  EditAndPost(status, [&] {
    status->FLastTryTime = Now();
    status->FImmediatly = irDefault;
    status->FWasError = false;
    status->FLastError = dynstr255(Translate("Processing..."));
  });
}

void SaveBuiltData(Tvq7OLAPCubeStatus* status, const std::string& data) {
  status->SetBlobString(kDataBlob, data);
  EditAndPost(status, [&] {
    status->FLastTime = Now();
    status->FLastStopTime = status->FLastTime;
    status->FRecalcTime =
        FormatDateTime("hh:nn:ss:zzz", TDateTime(status->FLastTime.Value() - status->FLastTryTime.Value()));
    status->FWasError = false;
    status->FLastError = dynstr255();
    status->NewDataVersion();
  });
}

}  // namespace vq
