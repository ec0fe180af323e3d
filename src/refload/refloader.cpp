#include "refload/refloader.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "core/data/fileutils.h"
#include "core/system/rpc.h"
#include "core/text/dictcharsets.h"
#include "core/values/varrecut.h"
#include "domain/halls/selectors.h"
#include "domain/menu/classifications.h"
#include "domain/meta/classinfos.h"
#include "domain/model/nameditems.h"
#include "domain/staff/employeeroleindex.h"
#include "domain/staff/employees.h"
#include "domain/sync/collnotify.h"
#include "domain/sync/domainsync.h"
#include "kernel/errorkernel.h"
#include "kernel/taskkernel.h"
#include "localdb/base/localdatas.h"
#include "localdb/caches/filecache.h"
#include "localdb/refsql/refsbase.h"
#include "refload/colxml.h"
#include "refload/pollevents.h"
#include "refload/propgroups.h"
#include "refload/reftable.h"
#include "refload/sqltemplates.h"
#include "refload/staticrefs.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/server/serverfuncs.h"
#include "refs/sync/netsync.h"
#include "refs/sync/refremote.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"

namespace vq {

tErrorDescr eRefManagerNotStarted{
    .Code = 492, .Raise = 1, .NoLastError = 1, .Format = "Error starting Reference manager."};
tErrorDescr eFreeXMLCollection{.Code = 5025, .NoLastError = 1, .Format = "Error free xmlCollection"};
tErrorDescr eStaticRefNoLink{.Code = 5102,
                             .NoLastError = 1,
                             .Format = "Static reference property '%s' of class '%s' has no record in RefLinks table"};
tErrorDescr eClassNoClassInfo{
    .Code = 5103, .NoLastError = 1, .Format = "Class '%s' has no corresponding record in ClassInfos table"};
tErrorDescr eStaticRefOtherNumber{
    .Code = 5107,
    .NoLastError = 1,
    .Format = "Static reference property '%s' of class '%s' has different collection numbers (%d and %d)"};
tErrorDescr eItemClassNotRegistered{
    .Code = 5190, .NoLastError = 1, .Format = "Collection %s(#%d) is not created: its item class %s is not registered"};

namespace {

tErrorDescr eTraceLoadStarted{.Code = 33, .NoLastError = 1, .Format = "LoadReferences started (%d collections)"};
tErrorDescr eTraceLoadFinished{.Code = 33, .NoLastError = 1, .Format = "LoadReferences finished."};
tErrorDescr eTraceLoadError{.Code = 33, .NoLastError = 1, .Format = "LoadCollection %s error %s(%s)"};
tErrorDescr eTraceProviderFailed{.Code = 33, .NoLastError = 1, .Format = "LoadCollection %s failed: %s(%s)"};
tErrorDescr eTraceFetchAheadFailed{
    .Code = 33, .NoLastError = 1, .Format = "RefGetCollections failed, collections load one by one: %s(%s)"};
tErrorDescr eTraceCanLoadFailed{
    .Code = 33, .NoLastError = 1, .Format = "RPCExecWArgsVarRecE at LoadCollection %s failed: %s(%s)"};
tErrorDescr eTraceNotClassifier{.Code = 33,
                                .NoLastError = 1,
                                .Format = "CreateReferences: %s of %s is not a classifier class, TClassifier is used"};
tErrorDescr eTraceWiringFailed{
    .Code = 33, .NoLastError = 1, .Format = "CreateReferences: setting up %s failed: %s(%s)"};
tErrorDescr eTraceNoParentIndex{
    .Code = 33, .NoLastError = 1, .Format = "CreateReferences: %s is not available, %s has no parent index"};

constexpr int32_t kExchangeMode = 1000;
constexpr int32_t kCanLoadTimeout = 300000;
constexpr int32_t kSelectorTradeObjRefNo = 77;

struct TLoaderData {
  TRefLoaderState State;
  std::array<std::array<bool, kTradeObjCount>, kSelectorTypeCount> SelectorTradeObj{};
  // The parent indexes: helpers of the classifiers they join, owned here,
  // with the collection whose notifications each follows. Plain pointers:
  // at the end of the process the collections may be gone before this
  // state, and an index must then not touch them.
  std::vector<std::pair<TObject*, std::string>> ParentIndexes;
};

TLoaderData& Data() {
  static TLoaderData data;
  return data;
}

bool IsExchangeMode() { return RefLoader().CollectionMode == kExchangeMode; }

void StandardSynchronizers() {
  DefaultSynchronizerClass() = [](TReferentCollection* c) { return std::make_unique<TRefSynchronizer>(c); };
}

// The classes the table names: unknown collection classes fall back to the
// generic class of their kind while the domain does not have them all yet.
TClass ResolveCollectionClass(const TRefCreationEntry& e, bool needsClassifier) {
  std::string_view name = e.CollectionClass;
  if (name == "TClassifier") return TClassifier::StaticClass();
  if (name == "TReferentCollection" && !needsClassifier) return TReferentCollection::StaticClass();
  TClass cls = GetClass(name);
  if (cls == nullptr || !cls->InheritsFrom(TReferentCollection::StaticClass()))
    return needsClassifier ? TClassifier::StaticClass() : TReferentCollection::StaticClass();
  if (needsClassifier && !cls->InheritsFrom(TClassifier::StaticClass())) {
    ProcessErrorDescr(eTraceNotClassifier, {std::string(name), std::string(e.TableName)});
    return TClassifier::StaticClass();
  }
  return cls;
}

TClass ResolveItemClass(const TRefCreationEntry& e) {
  TClass cls = GetClass(e.ItemClass);
  return cls != nullptr && cls->InheritsFrom(TReferentItem::StaticClass()) ? cls : nullptr;
}

void ApplyClassifierSettings(TClassifier* classifier, const TRefCreationEntry& e) {
  if (e.ParentPropName != nullptr) classifier->ParentFieldName = e.ParentPropName;
  if (e.LeafLinkMode != kUnset) classifier->LeafChildMode = uint8_t(e.LeafLinkMode);
  if (e.HierarchyFlags != kUnset) classifier->Options = uint8_t(e.HierarchyFlags);
  if (e.FlatTree) classifier->FlatTree = true;
  if (e.ChildMode != kUnset) classifier->SetChildMode(uint8_t(e.ChildMode));
}

TReferentCollection* CreatedCollection(int32_t refNo) {
  return FindCollectionByName(GetTableNameByRefNo(refNo, std::string()), false, false);
}

void AddLeaf(TReferentCollection* parent, TReferentCollection* leaf) {
  auto* classifier = dynamic_cast<TClassifier*>(parent);
  if (classifier == nullptr || leaf == nullptr) return;
  if (classifier->GetLeafCollections().IndexOf(leaf) >= 0) return;
  classifier->GetLeafCollections().AddCollection(leaf);
}

void FreeParentIndexes() {
  for (auto& [index, followed] : Data().ParentIndexes) {
    // An index whose collections went with the registry is left alone: its
    // classifier already let go of it, and its links are gone.
    if (AllReferences() != nullptr && FindCollectionByName(followed, false, false) != nullptr) delete index;
  }
  Data().ParentIndexes.clear();
}

void BuildParentIndexes(std::span<const TRefCreationEntry> table) {
  for (const TRefCreationEntry& e : table) {
    if (e.ParentIndex == piNone || e.IsLeafOnly()) continue;
    TReferentCollection* links = CreatedCollection(e.RefNo);
    if (links == nullptr) continue;
    if (e.ParentIndex == piDishGroups) {
      auto* groups = dynamic_cast<TClassifier*>(CreatedCollection(kClassificatorGroupsRefNo));
      auto* dishLinks = dynamic_cast<TDishGroupItems*>(links);
      TReferentCollection* menu = CreatedCollection(kMenuItemsRefNo);
      if (groups == nullptr || dishLinks == nullptr || menu == nullptr) {
        ProcessErrorDescr(eTraceNoParentIndex, {std::string("TDishGroupParentIndex"), links->GetNameText()});
        continue;
      }
      Data().ParentIndexes.emplace_back(new TDishGroupParentIndex(groups, dishLinks, menu), links->GetNameText());
    } else {
      auto* roles = dynamic_cast<TClassifier*>(CreatedCollection(kRolesRefNo));
      auto* roleLinks = dynamic_cast<TEmployeeRoleItems*>(links);
      TReferentCollection* employees = CreatedCollection(kEmployeesRefNo);
      if (roles == nullptr || roleLinks == nullptr || employees == nullptr) {
        ProcessErrorDescr(eTraceNoParentIndex, {std::string("TEmployeeRoleParentIndex"), links->GetNameText()});
        continue;
      }
      Data().ParentIndexes.emplace_back(new TEmployeeRoleParentIndex(roles, roleLinks, employees),
                                        links->GetNameText());
    }
  }
}

void CreateFromTable(std::span<const TRefCreationEntry> table, bool remote, int& skipped) {
  for (const TRefCreationEntry& e : table) {
    if (IsExchangeMode() && (e.Flags & cfNotInExchange)) continue;
    if (e.IsLeafOnly()) {
      AddLeaf(CreatedCollection(e.Parent), CreatedCollection(e.RefNo));
      continue;
    }
    TClass itemClass = ResolveItemClass(e);
    if (itemClass == nullptr) {
      ProcessErrorDescr(eItemClassNotRegistered,
                        {GetTableNameByRefNo(e.RefNo, e.TableName), int32_t(e.RefNo), std::string(e.ItemClass)});
      ++skipped;
      continue;
    }
    const bool needsClassifier = e.HasClassifierSettings() || RefCreationHasLeaves(e.RefNo, table);
    TReferentCollection* c =
        CreateCollection(ResolveCollectionClass(e, needsClassifier), itemClass, e.DataName, e.RefNo, remote);
    if (remote && (e.Flags & cfSourceMode1) && !IsExchangeMode()) c->SetSyncMode(TReferentCollection::smEvents);
    if (e.Flags & cfEmptyBlobNames) c->EnsureBlobFields();
    try {
      if (auto* classifier = dynamic_cast<TClassifier*>(c)) ApplyClassifierSettings(classifier, e);
      if (e.Parent != 0) AddLeaf(CreatedCollection(e.Parent), c);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      // A classifier that cannot be wired (an item class without the parent
      // property the table names) stays a plain collection of its kind.
      TraceCurrentException(eTraceWiringFailed, {c->GetNameText()});
    }
  }
}

// Every server collection of a fixed number keeps its data in the
// collection file cache under root.
void UseFileCacheProviders(const std::string& root) {
  SetCollFileCacheRoot(root, "");
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    const int32_t refNo = c->GetRefID();
    if (c->HasDataProvider() || refNo < 1 || refNo > 255) continue;
    c->OpenDataProvider(new TFileCacheDataProvider({refNo}));
  }
}

}  // namespace

TRefLoaderState& RefLoader() { return Data().State; }

void ResetReferenceLoader() {
  FreeCollChangesNotificator();
  FreeParentIndexes();
  Data().State = TRefLoaderState();
  for (auto& row : Data().SelectorTradeObj) row.fill(false);
  StandardSynchronizers();
  ResetEventsPolling();
}

bool LoaderSwitch(std::string_view name) {
  for (const std::string& arg : RefLoader().CommandLine)
    if (arg.size() == name.size() + 1 && (arg[0] == '-' || arg[0] == '/') &&
        SameText(std::string_view(arg).substr(1), name))
      return true;
  return false;
}

std::string GetTableNameByRefNo(int32_t refNo, const std::string& defaultName) {
  std::string name = refNo > 0 && refNo < kRefNoCount ? RefCollectionNames()[std::size_t(refNo)] : std::string();
  if (name.empty()) name = defaultName;
  return IsExchangeMode() ? "xml" + name : name;
}

// --- creation

TReferentCollection* CreateCollection(TClass collectionClass, TClass itemClass, const std::string& dataName,
                                      int32_t refNo, bool remote) {
  const std::string name = GetTableNameByRefNo(refNo, dataName);
  TAllReferences* registry = AllReferences();
  TReferentCollection* c = nullptr;
  std::unique_ptr<TReferentCollection> fresh;
  if (const int index = registry != nullptr ? registry->IndexOf(name) : -1; index >= 0) {
    TReferentCollection* existing = registry->GetCollection(index);
    if (existing->InheritsFrom(collectionClass)) {
      if (existing->GetItemClass() == itemClass) return existing;
      c = existing;
    } else {
      registry->FreeCollectionAt(index);
    }
  }
  if (c == nullptr) {
    std::unique_ptr<TObject> made = collectionClass->Create();
    fresh.reset(static_cast<TReferentCollection*>(made.release()));
    c = fresh.get();
  }
  c->SetItemClass(itemClass);
  if (IsExchangeMode())
    c->SetSynchronizer(nullptr);
  else if (!c->GetSynchronizerObject())
    c->SetSynchronizer(DefaultSynchronizerClass()(c));
  c->SetName(name);
  (void)fresh.release();  // the registry holds it now
  c->Storage().SetTableName(dataName.empty() ? name : dataName);
  if (remote) {
    // No synchroniser in the exchange set: it only takes the mode of a
    // server collection, it never talks to the server.
    if (IsExchangeMode())
      c->MarkServerCollectionUnlinked();
    else
      c->BindToServer(RefServerName, RefLoader().SourceMode);
  } else if (!IsExchangeMode()) {
    // The server half of a collection: its network synchroniser sends the
    // collection's events to the subscribed clients.
    if (dynamic_cast<TNetSynchronizer*>(c->GetSynchronizerObject()) == nullptr)
      c->SetSynchronizer(std::make_unique<TNetSynchronizer>(c));
    c->SetRemoteServer(StationName.empty() ? ThisServer() : StationName);
  }
  // Its items' generated properties follow the collections they come from.
  c->SetGeneratedProps(true);
  c->SetLockOnEdit(RefLoader().LockOnEdit);
  if (auto* net = dynamic_cast<TNetSynchronizer*>(c->GetSynchronizerObject())) net->AcceptMissingCollection = true;
  if (IsExchangeMode()) c->SetRefNo(int16_t(kExchangeMode + refNo));
  return c;
}

int CreateReferencesEx(const TRefCreationOptions& options) {
  TRefLoaderState& state = RefLoader();
  if (state.Created && !(options.Flags & crAllowRepeat))
    AssertFailed("CreateReferences: can not call references initialization more than once", "vq7load", 459);
  state.Created = true;
  // Server collections made from here on get the domain's synchroniser.
  InstallVQ7Synchronizer();
  state.TempFolder = GetTempDir().substr(0, 255);
  if (AllReferences() == nullptr) {
    bool started = false;
    try {
      started = StartReferenceServer(false, std::string(), false);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (const Exception&) {
      started = false;
    }
    if (!started) RaiseRefError(eRefManagerNotStarted, {});
  }
  if (!options.ServerName.empty()) RefServerName = options.ServerName;
  const std::span<const TRefCreationEntry> table = options.Table.empty() ? RefCreationTable() : options.Table;
  int skipped = 0;
  CreateFromTable(table, options.Remote, skipped);
  if (options.Remote && !(options.Flags & crNoFileCache) && state.CollFileCache && !IsExchangeMode())
    UseFileCacheProviders(state.CacheDataPath);
  if (!IsExchangeMode()) {
    BuildParentIndexes(table);
    CreateCollChangesNotificator();
  }
  return skipped;
}

int CreateReferences(const std::string& serverName, uint8_t flags) {
  TRefCreationOptions options;
  options.ServerName = serverName;
  options.Flags = flags;
  return CreateReferencesEx(options);
}

int CreateReferencesOnce(const std::string& serverName, bool noFileCache) {
  return CreateReferences(serverName, noFileCache ? crNoFileCache : 0);
}

// --- loading

std::vector<std::string> BuildLoadOrder() {
  std::vector<std::string> names;
  for (const TRefLoadStep& step : RefLoadOrder())
    if (!(IsExchangeMode() && step.NotInExchange)) names.push_back(RefCollectionNames()[std::size_t(step.RefNo)]);
  return names;
}

namespace {

// The collection LoadCollection loads for a name of the load order.
TReferentCollection* OrderedCollection(const std::string& tableName) {
  const std::string name = IsExchangeMode() ? "xml" + tableName : tableName;
  return AllReferences() ? FindCollectionByName(name, false, false) : nullptr;
}

// The server collections of the load order fetched ahead, several per call
// (RefGetCollections), each kept in its synchroniser for its load. A name the
// server refused or does not know is left to LoadCollection, which asks for it
// alone and fails or goes on as it does there; a server without the function
// leaves them all to it.
void FetchAhead(const std::vector<std::string>& order) {
  if (RefLoader().FetchBudget <= 0 || RefLoader().CollFileCache || IsExchangeMode()) return;
  std::vector<std::pair<std::string, uint32_t>> names;
  std::map<std::string, TNetSynchronizer*> waiting;
  for (const std::string& tableName : order) {
    TReferentCollection* c = OrderedCollection(tableName);
    if (c == nullptr || !c->IsServerSynchronised() || c->HasLocalSource()) continue;
    auto* sync = dynamic_cast<TNetSynchronizer*>(c->GetSynchronizerObject());
    if (sync == nullptr || !SameText(sync->ServerName, RefServerName)) continue;
    const std::string remoteName = UpperCase(c->GetTableName());
    if (!waiting.emplace(remoteName, sync).second) continue;
    names.emplace_back(c->GetTableName(), c->GetVersionValue());
  }
  std::size_t next = 0;
  while (next < names.size()) {
    std::vector<TFetchedCollection> fetched;
    try {
      fetched = RefGetCollections(RefServerName, StationName,
                                  {names.begin() + static_cast<std::ptrdiff_t>(next), names.end()}, false,
                                  RefLoader().FetchBudget);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      TraceCurrentException(eTraceFetchAheadFailed, {});
      return;
    }
    if (fetched.empty()) return;
    for (TFetchedCollection& f : fetched) {
      const std::pair<std::string, uint32_t>& asked = names[next++];
      if (f.Code != 0 || !SameText(f.Name, asked.first)) continue;
      waiting[UpperCase(asked.first)]->SetPrefetched(asked.second, false, std::move(f.Answer));
    }
  }
}

}  // namespace

namespace {
void LoadServerOnlyCollections();

// A collection loaded from the DB-sync copy is read-only exactly when the
// server says so, as a load from the server takes it from the data's answer:
// the can-load answer carries it. Without an answer (an older server, a
// refusal, no connection) it stays read-only.
void TakeServerReadOnly(TReferentCollection* c) {
  TRPCResults results;
  bool readOnly = true;
  try {
    RPCExecChecked(RefServerName, kRefCanLoadCollectionStrName, {TVarRec(c->GetNameText())}, results, kCanLoadTimeout);
    readOnly = results.size() < 2 || GetConstArgBool(results, 1, true);
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    TraceCurrentException(eTraceCanLoadFailed, {c->GetNameText()});
  }
  c->SetExternalSource(readOnly);
}
}  // namespace

void LoadReferences(bool exportToXML, const TRefLoadProgress& progress) {
  const std::vector<std::string> names = BuildLoadOrder();
  const int count = static_cast<int>(names.size());
  ProcessErrorDescr(eTraceLoadStarted, {count});
  RegisterLoaderSQLTemplates();
  FetchAhead(names);
  for (int i = 0; i < count; ++i) {
    try {
      LoadCollection(names[std::size_t(i)]);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      if (!LoaderSwitch("SkipLoaderErrors")) {
        TraceCurrentException(eTraceLoadError, {names[std::size_t(i)]});
        for (const std::string& frame : ErrorKernel().ProtocolStack()) WriteToLog(0, frame);
        throw;
      }
    }
    if (progress) {
      bool go = true;
      progress(i + 1, count, go);
      if (!go) {
        ProcessErrorDescrNoArgs(eTraceLoadFinished);
        return;
      }
    }
  }
  if (!IsExchangeMode()) LoadServerOnlyCollections();
  if (TAllReferences* registry = AllReferences()) {
    std::vector<TReferentCollection*> fromProvider;
    for (int i = 0; i < registry->Count(); ++i)
      if (TReferentCollection* c = registry->GetCollection(i); c && c->GetSyncMode() == TReferentCollection::smDBSync)
        fromProvider.push_back(c);
    for (TReferentCollection* c : fromProvider) {
      c->LoadFromProvider(true);
      TakeServerReadOnly(c);
    }
  }
  ProcessErrorDescrNoArgs(eTraceLoadFinished);
  if (exportToXML) ExportCollectionsToXML(names);
  if (RefLoader().CollectionMode == 0) AfterLoadReferences();
}

namespace {

// Asks the reference server whether the collection may be loaded: a refusal
// other than "no such collection" (405) stops the load; the rest is logged.
void AskCanLoad(TReferentCollection* c) {
  TRPCResults results;
  try {
    if (c->GetRefID() != 0)
      RPCExecChecked(RefServerName, kRefCanLoadCollection, {TVarRec(int32_t(c->GetRefID()))}, results, kCanLoadTimeout);
    else
      RPCExecChecked(RefServerName, kRefCanLoadCollectionStrName, {TVarRec(c->GetNameText())}, results,
                     kCanLoadTimeout);
  } catch (const ERPCRunCdeclException& e) {
    if (e.InnerCode != kRefErrCollectionNotFound) throw;
    TraceCurrentException(eTraceCanLoadFailed, {c->GetNameText()});
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    TraceCurrentException(eTraceCanLoadFailed, {c->GetNameText()});
  }
}

// The collections kept on the server whatever the source mode (the global
// shifts and their statistics) stand outside the load order, and nothing
// else fetches them: a look-up waiting for their load would time out. With
// the collection file cache they load from it as the others do, and the
// synchronisation after the login brings them up to date. A failure leaves
// them unloaded without stopping the login.
void LoadServerOnlyCollections() {
  for (const TRefCreationEntry& e : RefCreationTable()) {
    if (!(e.Flags & cfSourceMode1)) continue;
    TReferentCollection* c = CollectionByRefNo(e.RefNo);
    if (c == nullptr || !c->IsServerSynchronised() || c->IsLoaded()) continue;
    try {
      if (RefLoader().CollFileCache) {
        c->LoadFromProvider(false);
      } else {
        AskCanLoad(c);
        c->LoadFromServer(false, "vq7load.LoadCollection");
      }
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      TraceCurrentException(eTraceLoadError, {c->GetNameText()});
    }
  }
}

void SetRootCaptions(TReferentCollection* c) {
  if (c->GetSyncMode() != TReferentCollection::smNone && c->GetSyncMode() != TReferentCollection::smDBSync) return;
  auto* classifier = dynamic_cast<TClassifier*>(c);
  if (classifier == nullptr) return;
  auto* root = dynamic_cast<TCustomNameOnlyClassifierItem*>(classifier->GetRoot());
  if (root == nullptr) return;
  root->SetName(dynstr040(TranslateByDataLanguageDictionary("All", false)));
  root->SetAltName(dynstr040(TranslateByDataLanguageDictionary("All", true)));
}

// The end of loading goes out through a network synchroniser (user event
// 199 with this station's name); without one the flag is set here.
void AnnounceLoadEnd() {
  TNetSynchronizer* announcer = nullptr;
  if (TAllReferences* registry = AllReferences())
    for (int i = 0; i < registry->Count() && announcer == nullptr; ++i)
      if (TReferentCollection* c = registry->GetCollection(i))
        announcer = dynamic_cast<TNetSynchronizer*>(c->GetSynchronizerObject());
  if (announcer != nullptr)
    announcer->AllReferencesLoaded();
  else
    vq::AllReferencesLoaded = true;
}

}  // namespace

void LoadCollection(const std::string& tableName) {
  TReferentCollection* c = OrderedCollection(tableName);
  if (c == nullptr) return;
  if (!IsExchangeMode()) BindToReferencesBase(c);
  if (RefLoader().CollFileCache) {
    try {
      c->LoadFromProvider(RefLoader().SourceMode == TReferentCollection::smDBSync);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      if (c->GetSyncMode() == TReferentCollection::smDBSync) throw;
      TraceCurrentException(eTraceProviderFailed, {c->GetNameText()});
    }
  } else {
    // A collection without a server (the reference server's own) has no one to ask.
    // A collection fetched ahead passed the server's can-load check in that call.
    auto* sync = dynamic_cast<TNetSynchronizer*>(c->GetSynchronizerObject());
    if (c->IsServerSynchronised() && !(sync && sync->HasPrefetched())) AskCanLoad(c);
    c->LoadFromServer(false, "vq7load.LoadCollection");
  }
  SetRootCaptions(c);
}

void LoadRemainingCollections() {
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i)
    if (!all->GetCollection(i)->IsLoaded()) LoadCollection(all->GetCollection(i)->GetNameText());
}

namespace {
constexpr int32_t kLocalDataRefNos[] = {60, 81, 82, 153, 170, 174};
}  // namespace

bool IsLocalDataCollection(int32_t refNo) {
  return std::find(std::begin(kLocalDataRefNos), std::end(kLocalDataRefNos), refNo) != std::end(kLocalDataRefNos);
}

void BindToReferencesBase(TReferentCollection* c) {
  if (c == nullptr) return;
  if (auto* classifier = dynamic_cast<TClassifier*>(c)) {
    TLeafCollections& leaves = classifier->GetLeafCollections();
    for (int32_t i = 0; i < leaves.Count(); ++i)
      if (leaves.GetCollection(i) != c) BindToReferencesBase(leaves.GetCollection(i));
  }
  const int32_t refNo = c->GetRefID();
  static constexpr int32_t kNeverBound[] = {153, 154, 163, 172, 199, 200, 230};
  if (IsLocalDataCollection(refNo)) {
    if (IPtr<IItemSaveLoadIntf> local = LocalDatasSaveLoad())
      c->Storage().BindItemSaveLoad(IPtr<IInterface>(local.Get()));
    return;
  }
  if (c->HasDataProvider() || c->GetItemSaveLoad()) return;
  if (std::find(std::begin(kNeverBound), std::end(kNeverBound), refNo) != std::end(kNeverBound)) return;
  if (TRefsBaseIntf::HasItemSaveLoad())
    c->Storage().BindItemSaveLoad(IPtr<IInterface>(TRefsBaseIntf::ItemSaveLoad().Get()));
}

void AfterLoadReferences() {
  if (!RefLoader().CollFileCache) {
    for (auto& row : Data().SelectorTradeObj) row.fill(false);
    if (TReferentCollection* c = CollectionByRefNo(kSelectorTradeObjRefNo)) {
      for (int32_t i = 0; i < c->GetCount(); ++i) {
        auto* item = ObjectAs<TSelectorTypeVSTradeObj>(static_cast<TObject*>(c->GetItem(i)));
        if (item == nullptr) continue;
        const int type = item->FSelectorType.Value();
        const int trade = static_cast<int>(item->FTradeObj);
        if (type < 0 || type >= kSelectorTypeCount || trade < 0 || trade >= kTradeObjCount) continue;
        if (trade != 0) {
          Data().SelectorTradeObj[std::size_t(type)][std::size_t(trade)] = true;
        } else {
          // Trade object 0 stands for every kind.
          for (int k = 1; k < kTradeObjCount; ++k) Data().SelectorTradeObj[std::size_t(type)][std::size_t(k)] = true;
        }
      }
    }
  }
  if (CollectionByRefNo(kClassInfosRefNo) != nullptr) AddStandardLogging();
  NotifyAllCollectionsLoaded();
  // The groups come from a system parameter: read them again now that the
  // parameters are loaded (an earlier enumeration read an empty list).
  ResetPropGroups();
  TPropsAsGroupPropEnumerator::Prepare();
  AnnounceLoadEnd();
  if (TVQ7CollChangesNotificator* notificator = CollChangesNotificator())
    notificator->Refresh();
  else
    ApplyAllSystemParameters();
}

void SyncAfterLogin(const TRefLoadProgress& progress) {
  if (RefLoader().SourceMode == TReferentCollection::smEvents && RefLoader().CollFileCache) {
    TSyncProgressProc proc;
    if (progress) proc = [&](void*, int position, int total, bool& go) { progress(position, total, go); };
    SynchronizeWith(RefServerName, true, false, proc, nullptr);
    AnnounceLoadEnd();
    WriteAllNow(false, false);
  }
  EnableReconnect();
  CheckStaticRefProperties();
}

bool SelectorTradeObjAllowed(int selectorType, int tradeObj) {
  if (selectorType < 0 || selectorType >= kSelectorTypeCount || tradeObj < 0 || tradeObj >= kTradeObjCount)
    return false;
  return Data().SelectorTradeObj[std::size_t(selectorType)][std::size_t(tradeObj)];
}

}  // namespace vq
