// The reference loader: creates every reference collection of the domain once
// (from the creation table, reftable.h), binds it to its server or to the
// local references base, loads the collections in the fixed load order, and
// runs the after-load steps and the checks after the login's synchronisation.
// The manager calls CreateReferencesOnce, LoadReferences and SyncAfterLogin
// through its login hooks; the reference server calls CreateReferencesEx with
// Remote = false and then LoadReferences to serve the same collections from its
// own database. Everything here runs on the task that owns the collections
// (task 0 during login); the state is process-wide and not locked.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/system/errors.h"
#include "refload/reftable.h"
#include "rtl/forward.h"

namespace vq {

class TReferentCollection;

// --- loader state
struct TRefLoaderState {
  // The source mode every created server collection receives: 1 from the
  // reference server, 3 from the local reference database kept by DB sync.
  uint8_t SourceMode = 1;
  // Collections load from their local providers first (ini REFEDIT CollFileCache).
  bool CollFileCache = false;
  // The collection file cache's root, the server's folder included (ini REFEDIT CacheDataPath).
  std::string CacheDataPath;
  // The login fetches its server collections several per call, each answer
  // holding about this many bytes of data; 0 asks for each one alone.
  int32_t FetchBudget = 1024 * 1024;
  // Copied into every created collection (ini LockOnEdit).
  bool LockOnEdit = false;
  // 0 normally, 1000 while the exchange collections are created or loaded.
  int32_t CollectionMode = 0;
  bool Created = false;
  bool XMLCollectionsCreated = false;
  // Filled by CreateReferences (the system's temporary folder).
  std::string TempFolder;
  // The program's command line, for the switches SkipLoaderErrors and
  // SaveCollectionsToXML (set by the program at start).
  std::vector<std::string> CommandLine;
};
TRefLoaderState& RefLoader();
// Back to the start state: parent indexes freed, flags cleared, the selector
// matrix emptied, plain synchronisers for new collections (end of the
// process, tests). The reference server's name (RefServerName, refremote.h)
// is the login's and stays.
void ResetReferenceLoader();
// The switch "-name" or "/name" (any case) is on the loader's command line.
bool LoaderSwitch(std::string_view name);

// --- errors of the loader
extern tErrorDescr eRefManagerNotStarted;    // 492
extern tErrorDescr eFreeXMLCollection;       // 5025
extern tErrorDescr eStaticRefNoLink;         // 5102
extern tErrorDescr eClassNoClassInfo;        // 5103
extern tErrorDescr eStaticRefOtherNumber;    // 5107
extern tErrorDescr eItemClassNotRegistered;  // 5190

// The table name of a fixed number (defaultName when the number has none); in
// collection mode 1000 with the prefix "xml".
std::string GetTableNameByRefNo(int32_t refNo, const std::string& defaultName);

// --- creation
// Creates (or reuses) the collection of refNo as described by the loader's
// collection-creation steps. Remote binds it to the reference server with the
// global source mode; without Remote its server name becomes this station's
// own network name (the reference server's own collections).
TReferentCollection* CreateCollection(TClass collectionClass, TClass itemClass, const std::string& dataName,
                                      int32_t refNo, bool remote);

// CreateReferences flags.
enum : uint8_t {
  // Start the reference manager without its file cache.
  crNoFileCache = 1,
  // A repeated call is allowed.
  crAllowRepeat = 2,
  // The call creates the exchange collections.
  crExchange = 4,
};

struct TRefCreationOptions {
  std::string ServerName;
  uint8_t Flags = 0;
  // False: the reference server's own collections (see CreateCollection).
  bool Remote = true;
  // The table to walk (tests hand a small one); empty: RefCreationTable().
  std::span<const TRefCreationEntry> Table;
};

// Creates every collection of the table in order, sets up each classifier and
// its leaf collections, builds the two parent indexes and answers how many
// rows were left out because their item class is not registered (each one is
// reported as 5190). A collection class that is not registered is replaced by
// TClassifier for a row with leaves or classifier settings, else by
// TReferentCollection. A second call without crAllowRepeat fails the
// assertion "CreateReferences: can not call references initialization more
// than once"; 492 when the reference manager cannot be started.
//
// The reference server's recipe: StartReferenceServer(true, own name), open
// the references base (TRefsBaseIntf: driver class and CreateItemSaveLoad),
// then CreateReferencesEx with Remote = false (each collection gets a network
// synchroniser named after this station, so its changes go out as events)
// and LoadReferences(false, nullptr): every collection then reads from the
// references base, and none asks another server.
int CreateReferencesEx(const TRefCreationOptions& options);
int CreateReferences(const std::string& serverName, uint8_t flags);
// The manager's entry: noFileCache turns into crNoFileCache.
int CreateReferencesOnce(const std::string& serverName, bool noFileCache);

// --- loading
// (number done, total, var Continue): called after each collection; setting
// Continue false stops the load.
using TRefLoadProgress = std::function<void(int done, int total, bool& Continue)>;

// The names of the load order in the current collection mode.
std::vector<std::string> BuildLoadOrder();
// Loads every collection of the load order (see the loader's log lines), then
// those in source mode 3 from their providers, the export when asked, and the
// after-load steps in collection mode 0. A failing collection raises unless
// the switch SkipLoaderErrors is on.
void LoadReferences(bool exportToXML, const TRefLoadProgress& progress);
// Loads one collection by table name; an unknown name does nothing.
void LoadCollection(const std::string& name);
// Loads every created collection still unloaded after LoadReferences (the
// leaf collections of its classifiers, the collections kept outside the load
// order): a station that holds the references itself answers for them all.
void LoadRemainingCollections();
// Attaches the local save/load interface a collection reads from (its leaf
// collections first).
void BindToReferencesBase(TReferentCollection* collection);
// Whether the collection of that number keeps its items in the station's
// own local database ("local_db") rather than in the references base.
bool IsLocalDataCollection(int32_t refNo);
void AfterLoadReferences();
// The synchronisation hook of the login: in file-cache mode with the server
// as source, synchronises with the reference server and announces the end of
// loading; then lets the reference manager reconnect and checks the static
// reference properties (staticrefs.h).
void SyncAfterLogin(const TRefLoadProgress& progress);

// --- selector types against trade objects
inline constexpr int kSelectorTypeCount = 256;
inline constexpr int kTradeObjCount = 28;
bool SelectorTradeObjAllowed(int selectorType, int tradeObj);

// --- exchange collections (the reference editor's XML exchange)
// An exchange collection is named after its working collection with this
// prefix and numbered the working number plus this base.
inline constexpr const char* kXMLCollectionPrefix = "xml";
inline constexpr int32_t kXMLCollectionRefNoBase = 1000;
bool IsXMLCollection(const TReferentCollection* collection);
void CreateXMLCollections();
void LoadXMLCollections();
void MarkXMLCollectionsExternal();
void FreeXMLCollections();
// Reads data (the net-object form of a collection) into the exchange
// collection of the working collection tableName and tells its users it was
// loaded; false when no exchange collection of that name exists.
bool FillXMLCollection(const std::string& tableName, const std::string& data);

}  // namespace vq
