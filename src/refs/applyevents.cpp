// The operations by which a collection announces its changes as server
// events, and the application of the events it receives.
#include <memory>
#include <string>

#include "core/errors.h"
#include "refs/eventrecord.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "refs/synchronizer.h"

namespace vq {

// --- announcing

void TReferentCollection::AnnounceEvent(TRefEventUserInfo& event) {
  if (!IsRefServer || !Synchronizer) return;
  const std::string clients = Synchronizer->GetEventClients(event.EventType, event.Ident);
  Synchronizer->SendEvent(&event, clients, false);
}

void TReferentCollection::SendCollectionEvent(uint8_t eventType, const std::string& clients, bool flag) {
  if (!IsRefServer || !Synchronizer) return;
  auto event = TRefEventUserInfo::Create(nullptr, this);
  event->EventType = eventType;
  const std::string target = clients.empty() ? Synchronizer->GetEventClients(eventType, IllegalIdent) : clients;
  Synchronizer->SendEvent(event.get(), target, flag);
}

void TReferentCollection::SendItemModifiedEvent(int32_t ident, uint8_t eventType, TReferentItem* item, int32_t,
                                                const std::string& clients, const std::string& source) {
  if (!Synchronizer) return;
  if (eventType == seItemModifiedWithProps && !Synchronizer->CanSendItemProps(item)) eventType = seItemModified;
  const bool entered =
      item != nullptr && !item->HasFlag(TReferentItem::rfInRPC) && item->EnterRPCMode("SendItemModifiedEvent");
  struct Leave {
    TReferentItem* item;
    bool on;
    ~Leave() {
      if (on) item->LeaveRPCMode();
    }
  } leave{item, entered};
  auto event = TRefEventUserInfo::CreateEvent(nullptr, this, eventType, source, ident, 0);
  std::string target = clients;
  // TODO(#16): while a batch update is open nobody is told ("**NOBODY**")
  // and AnnouncedVersion follows the version: the batch announces the
  // collection instead.
  if (target.empty()) target = Synchronizer->GetEventClients(eventType, ident);
  if (eventType == seItemModifiedWithProps && item != nullptr) event->SetItemData(item);
  Synchronizer->SendEvent(event.get(), target, true);
}

void TReferentCollection::FireItemEvent(int32_t ident, uint8_t eventType, int32_t childIdent) {
  if (!Synchronizer) return;
  auto event = TRefEventUserInfo::CreateEvent(nullptr, this, eventType, StationName, ident, childIdent);
  StepLocalVersion();
  Synchronizer->FireEvent(event.get());
}

}  // namespace vq
