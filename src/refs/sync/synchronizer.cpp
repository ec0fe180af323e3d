// The synchroniser's answers for a collection without a server. The
// server-side steps (find-or-create, write, delete) live in refactions.cpp
// with the rest of the server's action processing.
#include "refs/sync/synchronizer.h"

#include <typeinfo>

#include "core/system/errors.h"
#include "core/system/tracecheck.h"
#include "kernel/errorkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/transactions.h"

namespace vq {

namespace {

tErrorDescr eNoServer{
    .Code = 370, .Raise = 1, .NoLastError = 1, .Format = "Dummy synchronizer can not provide collection receiving"};
tErrorDescr eTraceAllLoaded{.Code = 33, .NoLastError = 1, .Format = " * AllReferencesLoaded * "};
tErrorDescr eTraceSendEvent{.Code = 21,
                            .NoLastError = 1,
                            .Format = "%s.SendEvent(%s, %s, %d, ChildIdent %d, TargetServer \"%s\", DataVersion %d)"};

}  // namespace

void TRefSynchronizer::SetServerName(const std::string& name) {
  if (!name.empty()) RaiseRefError(eNoServer, {});
}

namespace {

// Out of line: a commit sends an event per written item, traced only when
// someone reads code 21.
[[gnu::cold, gnu::noinline]] void TraceSendEvent(const TRefSynchronizer* s, const TRefEventUserInfo* event,
                                                 const std::string& target) {
  if (!ErrorKernel().NeedProcessForCode(21) || SameText(event->CollectionName, "ACTIVITY")) return;
  ProcessErrorDescr(eTraceSendEvent,
                    {std::string(s->ClassName()), SynchroEventTypeName(event->EventType), event->CollectionName,
                     event->Ident, event->ChildIdent, target, event->DataVersion});
}

}  // namespace

// Hot: run for every action of a server commit (see servertransactions.cpp).
[[gnu::hot]] void TRefSynchronizer::SendEvent(TRefEventUserInfo* event, const std::string& target, bool) {
  if (event != nullptr && !TraceGoesNowhere(21)) TraceSendEvent(this, event, target);
}

TClass TRefSynchronizer::EventInfoClass() const { return TRefEventUserInfo::StaticClass(); }

bool TRefSynchronizer::WriteRecord(TReferentItem*, bool, bool& lockLost, bool) {
  lockLost = false;
  return false;
}

bool TRefSynchronizer::ReadRecord(TReferentItem*, int32_t, bool, bool) { RaiseRefError(eNoServer, {}); }

void TRefSynchronizer::GetCollection(const TCollectionRequest&, TCollectionAnswer& answer) {
  answer.Data.clear();
  answer.Version = 0;
  RaiseRefError(eNoServer, {});
}

void TRefSynchronizer::ReadBlob(const std::string&, TReferentItem*, int32_t&, bool& more, std::string& data, int32_t,
                                int64_t, const std::string&) {
  more = false;
  data.clear();
}

void TRefSynchronizer::GetBlobs(const std::string&, std::string& data, bool& noData, bool& moreToCome, int32_t&,
                                int32_t&) {
  data.clear();
  noData = true;
  moreToCome = false;
}

void TRefSynchronizer::AllReferencesLoaded() {
  vq::AllReferencesLoaded = true;
  ProcessErrorDescrNoArgs(eTraceAllLoaded);
}

bool TRefSynchronizer::LockRecord(TReferentItem*, bool, bool& missing, uint32_t&, uint32_t) {
  missing = false;
  return false;
}

std::string TRefSynchronizer::ServerNameOrDefault(const std::string& name) const {
  if (!name.empty() || Collection == nullptr) return name;
  return Collection->GetRemoteServer();
}

bool IsSameSynchronizer(const TRefSynchronizer* a, const TRefSynchronizer* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return typeid(*a) == typeid(*b) && a->GetServerName() == b->GetServerName();
}

bool CommitIfAny(TRefSynchronizer* synchronizer, TActionCollection& actions) {
  if (actions.GetCount() == 0 || synchronizer == nullptr) return true;
  return synchronizer->Commit(actions);
}

void RefreshUsableItems(int32_t refNo) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (c == nullptr) return;
  for (int32_t i = 0; i < c->GetCount(); ++i) {
    auto* item = c->Item(i);
    if (RefItemIsUsable(item)) item->AfterLoad();
  }
}

}  // namespace vq
