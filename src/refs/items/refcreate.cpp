// Creating and deleting reference items through their collection, one-item
// mode, and the rights checks that guard every edit.
#include <memory>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/items/specialitems.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemsaveload.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/transactions.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

tErrorDescr eNoGenerator{
    .Code = 415, .Raise = 1, .NoLastError = 1, .Format = "Can not generate new SIFR without mirror table."};
tErrorDescr eRangeFull{.Code = 453,
                       .Raise = 1,
                       .NoLastError = 1,
                       .Format = "Can not generate ident for new item in %s. All values are in use."};
tErrorDescr eOneItemDelete{
    .Code = 379, .Raise = 1, .NoLastError = 1, .Format = "Can not delete item, collection %s is in OneItem mode"};
tErrorDescr eDeleteLocked{
    .Code = 409, .Raise = 1, .NoLastError = 1, .Format = "Error trying locally delete item (locked)."};
tErrorDescr eDeletionForbidden{
    .Code = 460, .Raise = 1, .NoLastError = 1, .Format = "Deletion in collection %s is forbidden"};
tErrorDescr eReferenced{.Code = 500,
                        .Raise = 1,
                        .NoLastError = 1,
                        .Format = "Can not delete %s '%s' while following item(s) reference it: %s."};
tErrorDescr eReadOnly{.Code = 430, .Raise = 1, .NoLastError = 1, .Format = "Can not edit, collection %s is read only."};
tErrorDescr ePrivileged{.Code = 476, .NoLastError = 1, .Format = "Privileged operation."};
tErrorDescr eTraceSetProp{.Code = 33, .NoLastError = 1, .Format = "CreateNewItem setPropValue %s(%s)"};
tErrorDescr eTraceAssignPasted{.Code = 33, .NoLastError = 1, .Format = "AssignPasted %s(%s)"};
tErrorDescr eTraceDeleteFromParent{.Code = 33, .NoLastError = 1, .Format = "DeleteFromParent %s(%s)"};

constexpr const char* kRefCreateUnit = "STANDART/referent";

// The edit operations a collection with an external source refuses.
bool ChangesData(int32_t operation) {
  return operation == 0 || operation == 2 || operation == 4 || operation == 6 || operation == 7;
}

// A required value given as text into a published property of any kind.
void SetPropFromText(TObject* item, const TPropInfo* prop, const std::string& text) {
  if (prop->Kind == tkEnumeration) {
    int64_t number = 0;
    SetOrdProp(item, prop, TryStrToInt64(text, number) ? number : EnumValueByName(prop->PropType, text));
  } else if (prop->Family == TValueFamily::Ordinal) {
    SetInt64Prop(item, prop, StrToInt64(text));
  } else if (prop->Kind == tkFloat) {
    SetFloatProp(item, prop, StrToFloat(text));
  } else {
    SetStrProp(item, prop, text);
  }
}

}  // namespace

// --- creation

TReferentItem* TReferentCollection::CreateNewItem(int32_t ident, TClass itemClass) {
  if (ItemClass == nullptr || !ItemClass->InheritsFrom(TReferentItem::StaticClass()))
    AssertFailed("TReferentCollection.CreateNewItem: invalid item class", kRefCreateUnit, 6736);
  TClass cls = itemClass ? itemClass : ItemClass;
  if (!cls->InheritsFrom(ItemClass))
    AssertFailed("TReferentCollection.CreateNewItem: invalid domain data class", kRefCreateUnit, 6742);
  if (UpdateDepth <= 0) EnterCollectionExclusive(false, "TReferentCollection.CreateNewItem", -2, false);
  {
    TCreatingReferentItem probe(this, cls);
    CheckCanEdit(0, &probe);
  }
  if (OneItemIdent != IllegalIdent) RaiseRefError(eOneItemMode, {Name});
  TStringList required;
  if (ident == 0) {
    if (std::unique_ptr<TObject> sample = cls->Create())
      if (auto* item = ObjectAs<TReferentItem>(sample.get())) item->FillRequiredProps(required);
    ident = GenerateIdent(&required, nullptr);
  }
  if (MaxIdent != 0 && (ident < MinIdent || ident > MaxIdent)) {
    ProcessErrorDescr(eGeneratedIdentOutOfRange, {ident, Name, MinIdent, MaxIdent});
    throw EBaseReferentException(Format(eGeneratedIdentOutOfRange.Format, {ident, Name, MinIdent, MaxIdent}));
  }
  NotifyBefore(ident, nullptr, 0, nullptr, 0, nInserted);
  auto* item = static_cast<TReferentItem*>(CreateItemOfClass(ident, cls));
  if (item == nullptr) throw EBaseReferentException("Can not create item " + std::to_string(ident) + " in " + Name);
  item->SetFlag(TReferentItem::rfNew, true);
  item->SetEditState(true);
  // Indexed by its first post.
  RemoveFromIndexes(item, true);
  item->InitNew();
  for (int i = 0; i < required.Count(); ++i) {
    try {
      const TPropInfo* prop = TReferentItem::FindItemProperty(item->GetRealClass(), required.Names(i));
      if (prop == nullptr) throw EPropertyError("Unknown property " + required.Names(i));
      SetPropFromText(item, prop, required.ValueFromIndex(i));
    } catch (...) {
      TraceCurrentException(eTraceSetProp, {});
    }
  }
  if (TRefTransactionManager* manager = GetRefTransactionManagerObject()) manager->AddAction(item, otRefWriteRecord);
  return item;
}

void TReferentCollection::SetIdentRange(int32_t min, int32_t max) {
  // Generation and the checks on creating and loading would refuse every ident.
  if (max < 0 || (max != 0 && max < min))
    throw EBaseReferentException(Format("Empty ident range [%d..%d] for collection %s", {min, max, Name}));
  MinIdent = min;
  MaxIdent = max;
}

int32_t TReferentCollection::GenerateIdent(TStrings* requiredValues, TReferentItem*) {
  if (IsServerSynchronised()) {
    return Synchronizer->Generator(requiredValues);
  }
  int32_t ident = IllegalIdent;
  if (MaxIdent < 1) {
    if (GetProvider() != nullptr) {
      EnsureProviderOpen();
      do ident = GetProvider()->GenerateNewIdent(this);
      while (ident != 0 && !IsUnique(ident));
    } else if (IPtr<IItemSaveLoadIntf> store = GetItemSaveLoadIntf(this)) {
      do store->generateCollectionID(this, ident);
      while (ident != 0 && !IsUnique(ident));
    }
    // A generator that answers 0 has nothing to give.
    if (ident == 0 || ident == IllegalIdent) RaiseRefError(eNoGenerator, {});
  } else {
    // Every ident of the range is tried at most once: LastIdent may lie
    // outside the range, where the search would never come back to it.
    const int64_t span = int64_t(MaxIdent) - int64_t(MinIdent) + 1;
    int64_t candidate = LastIdent;
    bool found = false;
    for (int64_t tried = 0; tried < span && !found; ++tried) {
      ++candidate;
      if (candidate > MaxIdent || candidate < MinIdent) candidate = MinIdent;
      found = IsUnique(static_cast<int32_t>(candidate));
      if (!found && candidate == LastIdent) break;
    }
    if (!found) RaiseRefError(eRangeFull, {Name});
    ident = LastIdent = static_cast<int32_t>(candidate);
  }
  if (requiredValues != nullptr && ItemClass != nullptr)
    if (std::unique_ptr<TObject> sample = ItemClass->Create())
      if (auto* item = ObjectAs<TReferentItem>(sample.get())) item->ValidateProps(RefNo, *requiredValues);
  return ident;
}

TReferentItem* TReferentCollection::PasteItem(TReferentItem* source, int32_t ident) {
  TPastingScope pasting(*this);
  TReferentItem* item = CreateNewItem(ident, source->GetRealClass());
  ScopeFail drop([&] { FreeItem(item); });
  try {
    AssignPasted(item, source);
  } catch (...) {
    TraceCurrentException(eTraceAssignPasted, {});
    throw;
  }
  return item;
}

void TReferentCollection::AssignPasted(TReferentItem* item, TReferentItem* source) { item->Assign(source); }

// --- deletion

void TReferentCollection::DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                                     const std::string& author) {
  if (!IsTrustedThread()) AssertFailed("Assertion failure", kRefCreateUnit, 5692);
  const int32_t ident = item->GetIdent();
  if (OneItemIdent != IllegalIdent && ident == OneItemIdent) RaiseRefError(eOneItemDelete, {Name});
  const bool serverSync = IsServerSynchronised();
  const bool localEvent = fromEvent && LoadingFromProvider && SyncMode == smDBSync;
  const bool isNew = item->HasFlag(TReferentItem::rfNew);
  if (!isNew && Synchronizer && origin != 0 && !NoValidation && !Synchronizer->CheckRight(DeleteRight, author, false) &&
      !localEvent)
    throw EBaseReferentException("No right to delete items of collection " + Name + " for " + author);
  std::string childCollection;
  if (item->HasChilds(childCollection) && !localEvent)
    RaiseRefError(eDeleteChilds, {item->GetItemName(), item->GetCodeStr(), Name, childCollection});
  const uint32_t notedVersion = GetVersionValue();
  if (!serverSync && !localEvent) CheckCanDelete(item);
  bool removed = false;
  bool announce = false;
  std::string clients;
  if (!isNew) {
    bool locked = false;
    bool tookLock = false;
    if (fromEvent) {
      locked = true;
    } else if (serverSync) {
      if (item->HasFlag(TReferentItem::rfLocked) || TableLockOwner == UpperCase(StationName) ||
          IsRefTransactionActive()) {
        locked = true;
      } else if (!HasExternalSource()) {
        locked = tookLock = item->ServerLockRecord(false, 0, false);
      }
    } else {
      bool wasFree = false;
      locked = item->LocalLockRecord(author, wasFree, 0, 0);
    }
    if (!locked && !fromEvent) RaiseRefError(eDeleteLocked, {});
    NotifyBefore(ident, item, 0, nullptr, origin, nDeleted);
    if (!serverSync) {
      item->UnlockRecord(0);
      item->UnlockLocal(author, 0);
    }
    TRefTransactionManager* manager = GetRefTransactionManagerObject();
    if (!fromEvent) {
      // An action the transaction takes goes to the server with its commit.
      const bool taken = manager != nullptr && manager->AddAction(item, otRefDeleteRecord);
      if (!taken && serverSync && !Synchronizer->DeleteRecord(item, locked)) {
        if (tookLock) item->UncountLock();
        throw EBaseReferentException("The server refused to delete item " + std::to_string(ident) + " in " + Name);
      }
    } else if (manager != nullptr) {
      manager->AddAction(item, otRefLocalDeleteRecord);
    }
    if (SyncMode != smDBSync) {
      item->InternalDelete();
      removed = true;
    }
    if ((fromEvent && serverSync) || !serverSync) announce = Synchronizer != nullptr;
    if (announce) clients = Synchronizer->GetEventClients(seItemDeleted, ident);
  }
  {
    if (!noWait) EnterCollectionExclusive(false, "CheckDelete", -2, false);
    const bool entered = item->EnterRPCMode("CheckDelete");
    try {
      TProtocolFrame frame("DeleteFromParent");
      if (entered) item->LeaveRPCMode();
    } catch (...) {
      TraceCurrentException(eTraceDeleteFromParent, {});
      ProcessErrorDescr(eDeleteInternal, {ident, Name});
      if (removed && !HasExternalSource()) {
        auto saved = SaveErrorInfo();
        item->ItemWritten(StationName);
        RestoreErrorInfo(std::move(saved), false);
      }
      SetVersion(notedVersion);
      throw;
    }
  }
  RemoveFromIndexes(item, true);
  NotifyAfter(ident, item, 0, nullptr, origin, nDeleted);
  if (TRefTransactionManager* manager = GetRefTransactionManagerObject()) manager->MoveActionToEnd(item, Name);
  if (fromEvent && serverSync && version != 0) SetVersion(version);
  // The server side of a reference collection moves its data on, and the
  // reference server tells the stations, the new version with the event.
  if (announce && !serverSync && !fromEvent) {
    StepLocalVersion();
    if (IsRefServer && !(IsBatchUpdating() && !Synchronizer->HasEventCache()))
      SendItemModifiedEvent(ident, seItemDeleted, nullptr, 0, clients, author);
  }
  FreeItem(item);
}

void TReferentCollection::CheckCanDelete(TReferentItem* item) {
  if (item == nullptr || item->HasFlag(TReferentItem::rfNew)) return;
  if (DeletionForbidden) RaiseRefError(eDeletionForbidden, {Name});
  item->ReportUsages(eReferenced);
}

// --- rights

int32_t TReferentCollection::GetRight(int32_t operation, TReferentItem*) {
  switch (operation) {
    case 2:
      return DeleteRight;
    case 3:
    case 4:
    case 5:
      return ChildRight;
    case 8:
      return ViewRight;
    default:
      return UpdateRight;
  }
}

void TReferentCollection::CheckCanEdit(int32_t operation, TReferentItem* item) {
  CheckReadOnly(operation);
  RightsCheckHook(this, GetRight(operation, item));
  EditCheckHook(operation, item);
}

void TReferentCollection::CheckReadOnly(int32_t operation) {
  if (HasExternalSource() && ChangesData(operation)) RaiseRefError(eReadOnly, {GetCollectionName()});
}

TTableSettings TReferentCollection::GetTableSettings() const {
  return {.DeletionForbidden = DeletionForbidden,
          .ViewRight = ViewRight,
          .UpdateRight = UpdateRight,
          .ChildRight = ChildRight,
          .DeleteRight = DeleteRight,
          .XMLExport = XMLExport,
          .XMLMask = XMLMask};
}

void TReferentCollection::ApplyTableSettings(const TTableSettings& settings) {
  DeletionForbidden = settings.DeletionForbidden;
  ViewRight = settings.ViewRight;
  UpdateRight = settings.UpdateRight;
  ChildRight = settings.ChildRight;
  DeleteRight = settings.DeleteRight;
  XMLExport = settings.XMLExport;
  XMLMask = settings.XMLMask;
}

void TReferentCollection::SetRight(int32_t& right, int32_t value) {
  if (right == value) return;
  if (Updating && !IsServerSynchronised()) ProcessErrorDescrNoArgs(ePrivileged);
  right = value;
}

bool TReferentCollection::IsNameUnique(const std::string& name, TReferentItem* excluded, bool activeOnly) {
  if (!NamesUniqueHook(RefNo)) return true;
  for (int32_t i = 0; i < Count; ++i) {
    auto* item = static_cast<TReferentItem*>(At(i));
    if (item == excluded || (activeOnly && !item->IsUsable())) continue;
    if (SameText(item->GetItemName(), name)) return false;
  }
  return true;
}

TReferentItem* TReferentCollection::FindItemByName(const std::string& name, int32_t from) {
  for (int32_t i = std::max(from, 0); i < Count; ++i) {
    auto* item = static_cast<TReferentItem*>(At(i));
    if (SameText(item->GetItemName(), name)) return item;
  }
  return nullptr;
}

}  // namespace vq
