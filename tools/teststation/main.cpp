// vq7-teststation <ini file>: a client station that an end-to-end test drives
// line by line over its standard input. Each command answers one line,
// "OK ..." or "ERR <code> <message>"; "help" lists the commands with their
// arguments and "help <command>" tells what one does and answers; "quit" ends.
// The server's name is [Test] Server of the ini file (default S).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/commandtable.h"
#include "core/data/bmppng.h"
#include "core/security/md5.h"
#include "core/system/rpc.h"
#include "core/values/longset.h"
#include "core/values/varrecut.h"
#include "core/values/version.h"
#include "domain/halls/selectors.h"
#include "domain/meta/classinfos.h"
#include "domain/model/nameditems.h"
#include "domain/model/startup.h"
#include "domain/staff/manuser.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/workmodules.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "localdb/base/localdatas.h"
#include "localdb/caches/filecache.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/collversions.h"
#include "refload/dbsyncboot.h"
#include "refload/refloader.h"
#include "refload/startup.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/logindigest.h"
#include "refs/sync/netsecrets.h"
#include "refs/sync/netsync.h"
#include "refs/sync/refremote.h"
#include "refs/sync/synchronizer.h"
#include "refs/sync/transactions.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

using tools::TCommandTable;

std::string gServer = "S";
std::string gIniFile;

// One answer is one line: line breaks of a text go as "\\n".
std::string OneLine(const std::string& text) {
  std::string escaped;
  for (char c : text)
    if (c == '\n')
      escaped += "\\n";
    else if (c != '\r')
      escaped += c;
  return escaped;
}

std::string Failure() {
  return "ERR " + std::to_string(GetRPCErrorCode()) + " " + ErrorKernel().ErrorInfo().LastMessage;
}

std::vector<std::string> Words(std::istringstream& in) {
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TVarRec Argument(const std::string& word) {
  // "hex:<digits>" carries bytes a line cannot, such as NUL.
  if (word.rfind("hex:", 0) == 0) {
    std::string bytes;
    for (std::size_t i = 4; i + 1 < word.size(); i += 2)
      bytes += static_cast<char>(std::stoi(word.substr(i, 2), nullptr, 16));
    return TVarRec(bytes);
  }
  // "bool:0" and "bool:1" carry the Boolean arguments some functions take.
  if (word == "bool:0" || word == "bool:1") return TVarRec(word == "bool:1");
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 10);
  if (!word.empty() && *end == 0 && value >= INT32_MIN && value <= INT32_MAX) return TVarRec(int32_t(value));
  return TVarRec(word);
}

std::string Call(const std::string& function, const TArrayOfConst& args, TRPCResults& results) {
  if (!RPCExecVarRec(gServer, function, args, results, 20000)) return Failure();
  return {};
}

// The server's login challenge for user.
std::string Challenge(const std::string& user, TLoginChallenge& challenge) {
  try {
    challenge = FetchLoginChallenge(gServer, user, 20000);
  } catch (const Exception&) {
    return Failure();
  }
  return {};
}

// The item class the loader gives a collection of that name; named items otherwise.
TClass ItemClassOf(const std::string& name) {
  for (const TRefCreationEntry& e : RefCreationTable())
    if (!e.IsLeafOnly() && e.ItemClass != nullptr && SameText(e.TableName, name))
      if (TClass found = FindClass(e.ItemClass)) return found;
  return TNamedItem::StaticClass();
}

// The registered collections' names and item streams in name order, as one
// digest, with their counts.
std::string CollectionsDigest(int& collections, int& items) {
  std::vector<TReferentCollection*> list;
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i) list.push_back(all->GetCollection(i));
  std::sort(list.begin(), list.end(),
            [](TReferentCollection* a, TReferentCollection* b) { return a->GetNameText() < b->GetNameText(); });
  std::string text;
  collections = static_cast<int>(list.size());
  items = 0;
  for (TReferentCollection* c : list) {
    text += c->GetNameText() + "\n";
    for (int32_t i = 0; i < c->GetCount(); ++i) {
      text += ObjectToNetString(c->GetItem(i));
      ++items;
    }
  }
  TMD5Digest digest;
  MD5OfString(text, digest);
  return DigestToHex(digest);
}

std::string LoadAll(bool remote) {
  TRefCreationOptions options;
  options.ServerName = gServer;
  options.Remote = remote;
  RefServerName = gServer;
  CreateReferencesEx(options);
  LoadReferences(false, {});
  int collections = 0, items = 0;
  const std::string digest = CollectionsDigest(collections, items);
  return "OK " + std::to_string(collections) + " " + std::to_string(items) + " " + digest;
}

// The number of event blocks, each read through its own length; -1 when a
// length does not fit.
int CountEvents(const std::string& events) {
  int count = 0;
  for (std::size_t at = 0; at < events.size(); ++count) {
    uint32_t length = 0;
    if (events.size() - at < 4) return -1;
    std::memcpy(&length, events.data() + at, 4);
    if (length < 4 || length > events.size() - at) return -1;
    at += length;
  }
  return count;
}

// Commits item as written by this station.
std::string CommitAction(TReferentItem* item, TOperationType operation) {
  SetRefTransactionActive(true);
  ScopeExit close([] { SetRefTransactionActive(false); });
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  manager->AddAction(item, operation);
  return manager->Commit() ? "OK" : "ERR 0 commit refused";
}

std::string CommitWrite(TReferentItem* item) { return CommitAction(item, otRefWriteRecord); }

// The item as the server holds it, read into a fresh object of the class
// its record names; null with answer set when it cannot be read.
std::unique_ptr<TObject> ServerCopy(TRefRemote& remote, const std::string& collection, int32_t ident,
                                    std::string& answer) {
  std::string data;
  if (!remote.ReadRecord(ident, false, true, data)) {
    answer = Failure();
    return nullptr;
  }
  TReferentCollection* local = FindCollectionByName(collection, false, false);
  TClass cls = local ? NetStreamItemClass(local, data) : nullptr;
  std::unique_ptr<TObject> item = (cls ? cls : local ? local->GetItemClass() : ItemClassOf(collection))->Create();
  // The ident first, as a collection's load sets it: some properties are checked against it.
  if (auto* referent = ObjectAs<TReferentItem>(item.get())) referent->SetIdent(ident);
  if (!NetStringToObject(*item, data)) {
    answer = "ERR 0 unreadable item";
    return nullptr;
  }
  return item;
}

// The fielded list an item publishes under name; null when it has none.
TFieldedSortCollection* ListProperty(TObject* item, const std::string& name) {
  const TPropInfo* prop = item->ClassType()->FindProperty(name);
  if (prop == nullptr || prop->Kind != tkClass) return nullptr;
  return ObjectAs<TFieldedSortCollection>(GetObjectProp(item, prop));
}

// One command line as the commands read it: most name a collection and one
// of its items first, and read their further words from in.
struct TStationCall {
  TStationCall(const std::string& text, const std::string& stationName)
      : line(text),
        in(text),
        command(Word(in)),
        collection(Word(in)),
        ident(Integer(in)),
        station(stationName),
        remote(gServer, collection, station) {}

  static std::string Word(std::istringstream& words) {
    std::string word;
    words >> word;
    return word;
  }
  static int32_t Integer(std::istringstream& words) {
    int32_t value = 0;
    words >> value;
    return value;
  }

  const std::string& line;
  std::istringstream in;
  std::string command, collection;
  int32_t ident;
  const std::string& station;
  TRefRemote remote;
};

// A server function by name, its text results plain or as hex digits.
std::string CallFunction(TStationCall& call) {
  const bool hex = call.command == "callhex";
  std::istringstream words(call.line);
  std::string skip, function;
  words >> skip >> function;
  TArrayOfConst args;
  for (const std::string& w : Words(words)) args.push_back(Argument(w));
  TRPCResults results;
  if (std::string failed = Call(function, args, results); !failed.empty()) return failed;
  std::string answer = "OK ";
  for (std::size_t i = 0; i < results.size(); ++i) {
    const TVarRec& r = results[i];
    answer += i ? "|" : "";
    if (r.VType == vtBoolean)
      answer += GetConstArgBool(results, int(i), false) ? "1" : "0";
    else if (r.VType == vtInteger)
      answer += std::to_string(GetConstArgInt(results, int(i), 0));
    else if (hex)
      for (unsigned char c : VarRecToStr(r)) {
        static const char* digits = "0123456789abcdef";
        answer += digits[c >> 4];
        answer += digits[c & 15];
      }
    else
      answer += VarRecToStr(r);
  }
  return answer;
}

// A selector page's form, saved with its buttons or read anew.
std::string SelectorForm(TStationCall& call) {
  auto* page = ObjectAs<TSelector>(FindItem(FindCollectionByName(call.collection, false, true), call.ident, true));
  if (page == nullptr) return "ERR 0 not a selector page";
  if (call.command == "form") {
    page->DropFormCache();
    return "OK " + OneLine(page->GetLayoutText());
  }
  std::string text;
  call.in >> text;
  std::vector<int32_t> controls;
  for (int32_t control = 0; call.in >> control;) controls.push_back(control);
  try {
    page->SaveForm(controls, text);
  } catch (const Exception&) {
    // The server's refusal, with its code.
    return Failure();
  }
  return "OK";
}

// Locks an item for this station or, to test the server's check, for another one.
std::string LockItem(TStationCall& call) {
  std::string as;
  call.in >> as;
  TRefRemote named(gServer, call.collection, call.command == "lockas" ? as : call.station);
  bool missing = false, lockedNow = false;
  uint32_t version = 0;
  bool locked = named.LockRecord(call.ident, false, 0, missing, version, lockedNow);
  if (!locked && GetRPCErrorCode() != 0) return Failure();
  return locked ? "OK 1" : "OK 0";
}

const TCommandTable<TStationCall&>& Commands() {
  static const TCommandTable<TStationCall&> table{
      {"load", "<collection>", "the collection from the server: \"OK <version> <items>\"",
       [](TStationCall& call) -> std::string {
         TReferentCollection* local = FindCollectionByName(call.collection, false, false);
         if (!local) {
           local = new TReferentCollection(ItemClassOf(call.collection), 16, 16);
           local->SetName(call.collection);
           local->SetRemoteServer(gServer);
           local->SetRemoteSource(true);
           local->GetSynchronizerObject()->SetServerName(gServer);
         }
         TCollectionRequest request;
         request.Subscribe = true;
         TCollectionAnswer answer;
         local->GetSynchronizerObject()->GetCollection(request, answer);
         TBytesStream stream(std::vector<uint8_t>(answer.Data.begin(), answer.Data.end()));
         if (!answer.Data.empty()) local->LoadFromStream(stream, false);
         local->SetVersion(answer.Version);
         local->SetExternalSource(answer.ReadOnly);
         local->MarkLoaded();
         return "OK " + std::to_string(answer.Version) + " " + std::to_string(local->GetCount());
       }},
      {"lock", "<collection> <ident:int>", "\"OK 1\" locked, \"OK 0\" refused", LockItem},
      {"lockas", "<collection> <ident:int> <station>", "the same, naming another station", LockItem},
      {"unlock", "<collection> <ident:int>", "\"OK\" once the server has released it",
       [](TStationCall& call) -> std::string {
         // The station's own unlock goes without waiting for the server; the test
         // acts on the answer at once through another connection, so this one
         // waits until the server has released the item.
         TRPCResults results;
         const bool done = RPCExecVarRec(
             gServer, "RefUnLockRecord",
             {TVarRec(call.collection), TVarRec(call.ident), TVarRec(call.station), TVarRec(0)}, results, 10000);
         return done ? "OK" : Failure();
       }},
      {"print", "<collection> <ident:int> [<property>]",
       "\"OK <value>\" of Name (or the property) as the server holds it, line breaks written as "
       "\\n",
       [](TStationCall& call) -> std::string {
         std::string data;
         if (!call.remote.ReadRecord(call.ident, false, true, data)) return Failure();
         TReferentCollection* local = FindCollectionByName(call.collection, false, false);
         std::unique_ptr<TObject> item = (local ? local->GetItemClass() : ItemClassOf(call.collection))->Create();
         if (auto* referent = ObjectAs<TReferentItem>(item.get())) referent->SetIdent(call.ident);
         if (!NetStringToObject(*item, data)) return "ERR 0 unreadable item";
         std::string property = "Name";
         call.in >> property;
         const TPropInfo* prop = item->ClassType()->FindProperty(property);
         if (prop == nullptr) return "ERR 0 no property " + property;
         if (IsOrdKind(prop->Kind)) return "OK " + std::to_string(GetOrdProp(item.get(), prop));
         return "OK " + OneLine(GetStrProp(item.get(), prop));
       }},
      {"show", "<collection> <ident:int>", "\"OK <name> <version>\" as this station holds it",
       [](TStationCall& call) -> std::string {
         TReferentCollection* local = FindCollectionByName(call.collection, false, true);
         TReferentItem* item = FindItem(local, call.ident, false);
         if (!item) return "ERR 406 no item " + std::to_string(call.ident);
         return "OK " + GetStrProp(item, item->ClassType()->FindProperty("Name")) + " " +
                std::to_string(local->GetVersionValue());
       }},
      {"localbits", "<collection> <ident:int> <property>",
       "\"OK <bits>\" of a bit-set property as this station holds the item (joined by \",\", \"-\" none)",
       [](TStationCall& call) -> std::string {
         std::string property;
         call.in >> property;
         TReferentItem* item = FindItem(FindCollectionByName(call.collection, false, true), call.ident, false);
         if (!item) return "ERR 406 no item " + std::to_string(call.ident);
         const TPropInfo* prop = item->ClassType()->FindProperty(property);
         auto* set = prop && prop->Kind == tkClass ? ObjectAs<TLongSet>(GetObjectProp(item, prop)) : nullptr;
         if (set == nullptr) return "ERR 0 no bit set " + property;
         std::string bits;
         for (int32_t b = 0; b <= set->GetMaxIndex(); ++b)
           if (set->Contains(b)) bits += (bits.empty() ? "" : ",") + std::to_string(b);
         return "OK " + (bits.empty() ? std::string("-") : bits);
       }},
      {"bitmap", "<collection> <ident:int>",
       "\"OK <width> <height>\" of the item's stored picture read as a bitmap file",
       [](TStationCall& call) -> std::string {
         // The item's stored picture (its Image) read as a bitmap file: the width
         // and height of the picture the core's reader hands on.
         TReferentCollection* local = FindCollectionByName(call.collection, false, true);
         TReferentItem* item = FindItem(local, call.ident, false);
         if (!item) return "ERR 406 no item " + std::to_string(call.ident);
         const TPropInfo* prop = item->ClassType()->FindProperty("Image");
         if (prop == nullptr) return "ERR 0 no picture";
         std::string png;
         try {
           BitmapStringToPng(GetStrProp(item, prop), png);
         } catch (const EInvalidGraphic& e) {
           return "ERR 0 " + e.Message();
         }
         // The PNG header's width and height (big-endian, from byte 16).
         const auto at = [&png](size_t i) {
           return (uint32_t(uint8_t(png[i])) << 24) | (uint32_t(uint8_t(png[i + 1])) << 16) |
                  (uint32_t(uint8_t(png[i + 2])) << 8) | uint32_t(uint8_t(png[i + 3]));
         };
         if (png.size() < 24) return "ERR 0 no PNG";
         return "OK " + std::to_string(at(16)) + " " + std::to_string(at(20));
       }},
      {"edit", "<collection> <ident:int> <name>", "renames the loaded item in a committed transaction",
       [](TStationCall& call) -> std::string {
         std::string name;
         call.in >> name;
         TReferentCollection* local = FindCollectionByName(call.collection, false, true);
         TReferentItem* item = FindItem(local, call.ident, true);
         SetRefTransactionActive(true);
         ScopeExit close([] { SetRefTransactionActive(false); });
         SetStrProp(item, item->ClassType()->FindProperty("Name"), name);
         TRefTransactionManager* manager = GetRefTransactionManagerObject();
         manager->AddAction(item, otRefWriteRecord);
         return manager->Commit() ? "OK" : "ERR 0 commit refused";
       }},
      {"connect", "", "\"OK\" once connected to the server, else the refusal",
       [](TStationCall&) -> std::string {
         try {
           NetKernel()->Connect(gServer, 3000);
         } catch (const ENetError& e) {
           return "ERR " + std::to_string(e.Code) + " " + e.Message();
         }
         return "OK";
       }},
      {"disconnect", "", "drops the connection; the next call makes a new one",
       [](TStationCall&) -> std::string {
         NetKernel()->Disconnect(gServer);
         return "OK";
       }},
      {"connected", "", "\"OK 1\" while the connection to the server is open, \"OK 0\" once it has gone",
       [](TStationCall&) -> std::string { return NetKernel()->IsConnected(gServer) ? "OK 1" : "OK 0"; }},
      {"login", "<user> [<password>] [<version>]", "\"RefDoUserLogin\": \"OK <user ident> <server version>\"",
       [](TStationCall& call) -> std::string {
         std::istringstream words(call.line);
         std::string skip, user, password, version = vq::kProgramVersion;
         words >> skip >> user >> password >> version;
         TLoginChallenge challenge;
         TRPCResults results;
         if (std::string failed = Challenge(user, challenge); !failed.empty()) return failed;
         TArrayOfConst args = {TVarRec(user),
                               TVarRec(LoginProof(user, password, challenge)),
                               TVarRec(1),
                               TVarRec(version),
                               TVarRec(0),
                               TVarRec(0),
                               TVarRec(std::string()),
                               TVarRec(20000)};
         if (std::string failed = Call("RefDoUserLogin", args, results); !failed.empty()) return failed;
         TManUserInfo info;
         const bool read = results.size() > 1 && NetStringToObject(info, VarRecToStr(results[0]));
         const std::string serverVersion = results.size() > 1 ? VarRecToStr(results[1]) : "";
         if (!read) return "ERR 0 unreadable user record";
         // The station's own checks (collection rights among them) ask the
         // logged-in user's record, as the manager's login fills it.
         CurrentManUser().Assign(&info);
         return "OK " + std::to_string(info.FIdent) + " " + serverVersion;
       }},
      {"password", "<current> <new>", "\"RefSetEmpPassword\" of the logged-in user: \"OK\"",
       [](TStationCall& call) -> std::string {
         std::istringstream words(call.line);
         std::string skip, current, fresh;
         words >> skip >> current >> fresh;
         TLoginChallenge challenge;
         if (std::string failed = Challenge("", challenge); !failed.empty()) return failed;
         TRPCResults results;
         const TArrayOfConst args = {TVarRec(LoginProof("", current, challenge)),
                                     TVarRec(SaltedStoredPassword(challenge.Ident, fresh))};
         if (std::string failed = Call("RefSetEmpPassword", args, results); !failed.empty()) return failed;
         return "OK";
       }},
      {"call", "<function> ...",
       "a server function; arguments that read as integers go as integers, \"hex:<digits>\" as "
       "those bytes, \"bool:0\" and \"bool:1\" as Booleans: \"OK <results joined by |>\"",
       CallFunction},
      {"callhex", "<function> ...", "the same, each text result as hex digits", CallFunction},
      {"events", "<collection> <version:int>",
       "\"RefGetEventsFrom\" for one collection: \"OK <events> <more 0/1> <reload names joined by "
       ",>\"",
       [](TStationCall& call) -> std::string {
         TCollVersions versions;
         auto* held = static_cast<TCollVersionItem*>(versions.CreateItem(0));
         held->FRefName = call.collection;
         held->FVersion = uint32_t(call.ident);
         TRPCResults results;
         if (std::string failed = Call("RefGetEventsFrom", {TVarRec(versions.AsNetString())}, results); !failed.empty())
           return failed;
         if (results.size() < 3) return "ERR 0 short answer";
         std::string reload = VarRecToStr(results[2]);
         for (std::size_t at; (at = reload.find("\r\n")) != std::string::npos;) reload.replace(at, 2, ",");
         if (!reload.empty() && reload.back() == ',') reload.pop_back();
         const std::string answer = "OK " + std::to_string(CountEvents(VarRecToStr(results[0]))) + " " +
                                    (GetConstArgBool(results, 1, false) ? "1" : "0") + " " + reload;
         return answer;
       }},
      {"loadall", "",
       "every collection of the domain from the server, as the manager loads them after its "
       "login: \"OK <collections> <items> <digest of their contents>\"",
       [](TStationCall&) -> std::string { return LoadAll(true); }},
      {"loadlocal", "<database>",
       "the same from a local copy of the references database (and of the local database beside "
       "it)",
       [](TStationCall& call) -> std::string {
         // collection holds the file name here.
         const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
         driver.OpenDBAlias(call.collection, "", TRefsBaseIntf::GetAlias());
         TRefsBaseIntf::SetDBIntfClass(&driver);
         TRefsBaseIntf::CreateItemSaveLoad(nullptr);
         // The server keeps the local collections (cube statuses) in its local
         // database beside the references database; a copy holds them there.
         const std::string local =
             (std::filesystem::path(call.collection).parent_path() / (std::string(kLocalDataBaseName) + ".SQLite"))
                 .string();
         OpenLocalDatas(local, "", true);
         return LoadAll(false);
       }},
      {"filecache", "<folder>",
       "the manager's login with CollFileCache on and the cache root in the folder: \"loadall\" "
       "from the file cache, the log-in synchronisation and the write-back of the cache: \"OK "
       "<collections> <items> <digest> <loaded from the cache>\"",
       [](TStationCall& call) -> std::string {
         // collection holds the folder here.
         RefLoader().CollFileCache = true;
         RefLoader().CacheDataPath = call.collection + "/";
         TRefCreationOptions options;
         options.ServerName = gServer;
         RefServerName = gServer;
         CreateReferencesEx(options);
         LoadReferences(false, {});
         int fromCache = 0;
         TAllReferences* all = AllReferences();
         for (int i = 0; all != nullptr && i < all->Count(); ++i) {
           TReferentCollection* c = all->GetCollection(i);
           if (dynamic_cast<TFileCacheDataProvider*>(c->GetProvider()) && c->IsLoaded() &&
               c->GetProvider()->GetVersion() != 0)
             ++fromCache;
         }
         SyncAfterLogin(nullptr);
         int collections = 0, items = 0;
         const std::string digest = CollectionsDigest(collections, items);
         return "OK " + std::to_string(collections) + " " + std::to_string(items) + " " + digest + " " +
                std::to_string(fromCache);
       }},
      {"dbsync", "<folder>",
       "the manager's DB-sync login by the [DBSync] section of the ini file: the copies of the "
       "reference database and local_db are built in the folder from the server's backups and "
       "journals, every collection loads from the copy as \"loadall\" answers, and the copies then "
       "follow the server's journals into the items in memory (\"show\" tells)",
       [](TStationCall& call) -> std::string {
         // collection holds the folder here.
         TMemIniFile ini(gIniFile);
         TDBSyncLoginArgs args;
         args.BasePath = call.collection + "/";
         args.ClientName = call.station;
         args.ServerName = gServer;
         args.Uplink = ResolveManagerUplink;
         CurrentDBSyncSession() = PrepareDBSyncDatabases(ini, args);
         if (!CurrentDBSyncSession()) return "ERR 0 DB sync is off";
         const std::string answer = LoadAll(true);
         StartDBSyncAppliers();
         return answer;
       }},
      {"move", "<classifier> <node:int> <collection> <ident:int>",
       "puts the item under the node in a committed transaction",
       [](TStationCall& call) -> std::string {
         std::string childCollection;
         int32_t childIdent = 0;
         call.in >> childCollection >> childIdent;
         auto* node =
             ObjectAs<TClassifierItem>(FindItem(FindCollectionByName(call.collection, false, true), call.ident, true));
         if (node == nullptr) return "ERR 0 not a classifier item";
         TReferentCollection* children = FindCollectionByName(childCollection, false, true);
         TReferentItem* child = FindItem(children, childIdent, true);
         SetRefTransactionActive(true);
         ScopeExit close([] { SetRefTransactionActive(false); });
         node->AddChild(child, children == node->GetCollection() ? 0 : 1);
         return GetRefTransactionManagerObject()->Commit() ? "OK" : "ERR 0 commit refused";
       }},
      {"parent", "<collection> <ident:int>",
       "\"OK <parent ident>\" in the first classifier (its own, then those it is a leaf collection "
       "of) that holds the item (-1: none)",
       [](TStationCall& call) -> std::string {
         TReferentCollection* local = FindCollectionByName(call.collection, false, true);
         TReferentItem* item = FindItem(local, call.ident, true);
         std::vector<TClassifier*> classifiers;
         if (auto* own = ObjectAs<TClassifier>(local)) classifiers.push_back(own);
         for (int32_t i = 0; i < local->UsingClassifierCount(); ++i)
           if (auto* using_ = ObjectAs<TClassifier>(local->GetUsingClassifierAt(i))) classifiers.push_back(using_);
         for (TClassifier* classifier : classifiers) {
           if (TClassifierItem* parent = classifier->GetParentItem(item))
             return "OK " + std::to_string(parent->GetIdent());
         }
         return "OK -1";
       }},
      {"children", "<classifier> <ident:int>", "\"OK <number of children of the node>\"",
       [](TStationCall& call) -> std::string {
         TReferentItem* node = FindItem(FindCollectionByName(call.collection, false, true), call.ident, true);
         return "OK " + std::to_string(GetChildCount(node));
       }},
      {"new", "<collection> <ident:int> <class> <name>",
       "a new item of that class (its code: the ident) in a committed transaction",
       [](TStationCall& call) -> std::string {
         std::string className, name;
         call.in >> className >> name;
         TReferentCollection* local = FindCollectionByName(call.collection, false, true);
         TClass cls = FindClass(className);
         if (!cls) return "ERR 0 unknown class " + className;
         auto* item = static_cast<TReferentItem*>(local->CreateItemOfClass(call.ident, cls));
         item->SetFlag(TReferentItem::rfNew, true);
         SetStrProp(item, item->ClassType()->FindProperty("Name"), name);
         if (const TPropInfo* code = item->ClassType()->FindProperty("Code"); code && code->HasSetter())
           SetInt64Prop(item, code, call.ident);
         return CommitWrite(item);
       }},
      {"delete", "<collection> <ident:int>", "deletes the loaded item in a committed transaction",
       [](TStationCall& call) -> std::string {
         return CommitAction(FindItem(FindCollectionByName(call.collection, false, true), call.ident, true),
                             otRefDeleteRecord);
       }},
      {"classof", "<collection> <ident:int>", "\"OK <class>\" of the item as the server holds it",
       [](TStationCall& call) -> std::string {
         std::string answer;
         std::unique_ptr<TObject> item = ServerCopy(call.remote, call.collection, call.ident, answer);
         return item ? "OK " + std::string(item->ClassName()) : answer;
       }},
      {"entry", "<collection> <ident:int> <property> <entry:int>",
       "adds an entry to the item's list property, committed",
       [](TStationCall& call) -> std::string {
         std::string property;
         int32_t entry = 0;
         call.in >> property >> entry;
         TReferentItem* item = FindItem(FindCollectionByName(call.collection, false, true), call.ident, true);
         TFieldedSortCollection* list = ListProperty(item, property);
         if (list == nullptr) return "ERR 0 no list property " + property;
         list->CreateItem(entry);
         return CommitWrite(item);
       }},
      {"entries", "<collection> <ident:int> <property>", "\"OK <entry idents joined by ,>\" as the server holds them",
       [](TStationCall& call) -> std::string {
         std::string property, answer;
         call.in >> property;
         std::unique_ptr<TObject> item = ServerCopy(call.remote, call.collection, call.ident, answer);
         if (!item) return answer;
         TFieldedSortCollection* list = ListProperty(item.get(), property);
         if (list == nullptr) return "ERR 0 no list property " + property;
         answer = "OK ";
         for (int32_t i = 0; i < list->GetCount(); ++i)
           answer += (i ? "," : "") + std::to_string(list->GetItem(i)->GetIdent());
         return answer;
       }},
      {"entryprop", "<collection> <ident:int> <property> <entry:int> <field>",
       "\"OK <value>\" of one field of that entry, as the server holds it",
       [](TStationCall& call) -> std::string {
         // One published property of one entry of a list property, as the server holds the item.
         std::string property, answer, field;
         int32_t entry = 0;
         call.in >> property >> entry >> field;
         std::unique_ptr<TObject> item = ServerCopy(call.remote, call.collection, call.ident, answer);
         if (!item) return answer;
         TFieldedSortCollection* list = ListProperty(item.get(), property);
         if (list == nullptr) return "ERR 0 no list property " + property;
         TObject* found = static_cast<TObject*>(list->FindItem(entry));
         if (found == nullptr) return "ERR 0 no entry " + std::to_string(entry);
         const TPropInfo* prop = found->ClassType()->FindProperty(field);
         if (prop == nullptr) return "ERR 0 no property " + field;
         if (IsOrdKind(prop->Kind)) return "OK " + std::to_string(GetOrdProp(found, prop));
         return "OK " + OneLine(GetStrProp(found, prop));
       }},
      {"param", "<collection> <ident:int> <file> <module:int> <parameter:int> <text> [record]",
       "the item's first configuration of that module (added when missing) gets the parameter's "
       "text, committed (\"record\": written with RefWriteRecord instead)",
       [](TStationCall& call) -> std::string {
         // A trailing "record" writes the item with RefWriteRecord instead of a commit.
         std::string file, text, how;
         int32_t module = 0, parameter = 0;
         call.in >> file >> module >> parameter >> text >> how;
         TReferentItem* item = FindItem(FindCollectionByName(call.collection, false, true), call.ident, true);
         TCashConfList* configs = ConfigListOf(item);
         if (configs == nullptr) return "ERR 0 no configurations";
         TCashConfig* config = configs->FindByFileName(file, 0);
         if (config == nullptr) config = configs->Add(file, module, 0);
         config->GetParams()->Obtain(parameter)->FValStr = text;
         if (how != "record") return CommitWrite(item);
         bool lockLost = false;
         return call.remote.WriteRecord(call.ident, ObjectToNetString(item), false, false, lockLost) ? "OK" : Failure();
       }},
      {"set", "<collection> <ident:int> <property> <text>", "a text or set property of the loaded item, committed",
       [](TStationCall& call) -> std::string {
         std::string property, text;
         call.in >> property >> text;
         TReferentItem* item = FindItem(FindCollectionByName(call.collection, false, true), call.ident, true);
         const TPropInfo* prop = item->ClassType()->FindProperty(property);
         if (prop == nullptr) return "ERR 0 no property " + property;
         if (prop->Kind == tkSet)
           SetSetProp(item, prop, text);
         else
           SetStrProp(item, prop, text);
         return CommitWrite(item);
       }},
      {"paramof", "<collection> <ident:int> <file> <parameter:int> local|server",
       "\"OK <text>\" of the parameter in the item's first configuration of that module, as this "
       "station holds it or as \"RefReadRecord\" answers it",
       [](TStationCall& call) -> std::string {
         std::string file, where, answer;
         int32_t parameter = 0;
         call.in >> file >> parameter >> where;
         std::unique_ptr<TObject> copy;
         TObject* item = nullptr;
         if (where == "server") {
           copy = ServerCopy(call.remote, call.collection, call.ident, answer);
           if (!copy) return answer;
           item = copy.get();
         } else {
           item = FindItem(FindCollectionByName(call.collection, false, true), call.ident, false);
           if (item == nullptr) return "ERR 406 no item " + std::to_string(call.ident);
         }
         TCashConfList* configs = ConfigListOf(item);
         TCashConfig* config = configs ? configs->FindByFileName(file, 0) : nullptr;
         if (config == nullptr) return "ERR 0 no configuration of " + file;
         TCashParamValue* value = config->GetParams()->FindByIdent(parameter);
         return value ? "OK " + value->FValStr : "ERR 0 no parameter " + std::to_string(parameter);
       }},
      {"paramtemplate", "<line> save|load|list ...",
       "\"RefDefaultWMParametersOP\" on a template line (a word, or \"hex:<digits>\"): save sends "
       "the <parameter>=<text> values, \"OK 1\"; load answers \"OK <parameter>=<text>\" joined by "
       "\",\"; list \"OK <lines joined by |>\"",
       [](TStationCall& call) -> std::string {
         std::istringstream words(call.line);
         std::string skip, name, op;
         words >> skip >> name >> op;
         const std::int32_t kind = op == "save" ? 0 : op == "load" ? 1 : 2;
         TCashParamList values;
         for (const std::string& w : Words(words)) {
           const std::size_t eq = w.find('=');
           TCashParamValue* value = values.Obtain(std::stoi(w.substr(0, eq)));
           value->FValStr = eq == std::string::npos ? std::string() : w.substr(eq + 1);
         }
         TArrayOfConst args = {Argument(name), TVarRec(kind)};
         if (kind == 0) args.emplace_back(static_cast<TObject*>(&values));
         TRPCResults results;
         if (!RPCExecVarRec(gServer, "RefDefaultWMParametersOP", args, results, 20000, TCashParamList::StaticClass()))
           return Failure();
         std::string answer = "OK ";
         if (kind == 0) return answer + (GetConstArgBool(results, 0, false) ? "1" : "0");
         if (kind == 2) {
           std::string list = results.empty() ? std::string() : VarRecToStr(results[0]);
           for (std::size_t at; (at = list.find("\r\n")) != std::string::npos;) list.replace(at, 2, "|");
           if (!list.empty() && list.back() == '|') list.pop_back();
           return answer + list;
         }
         auto* loaded =
             results.empty() || results[0].VType != vtObject ? nullptr : ObjectAs<TCashParamList>(results[0].VObject());
         if (loaded == nullptr) return "ERR 0 no values in the answer";
         for (int32_t i = 0; i < loaded->GetCount(); ++i) {
           auto* value = static_cast<TCashParamValue*>(loaded->At(i));
           answer += (i ? "," : "") + std::to_string(value->GetIdent()) + "=" + value->FValStr;
         }
         return answer;
       }},
      {"stationmodules", "<collection> <ident:int>",
       "the stored item's configuration: \"OK <file>#<number> joined by ,\"",
       [](TStationCall& call) -> std::string {
         // The modules of the item's stored configuration: FILE#NUMBER, ...
         std::string answer;
         std::unique_ptr<TObject> copy = ServerCopy(call.remote, call.collection, call.ident, answer);
         if (!copy) return answer;
         TCashConfList* configs = ConfigListOf(copy.get());
         if (configs == nullptr) return "ERR 0 no configurations";
         answer = "OK ";
         for (int32_t i = 0; i < configs->GetCount(); ++i)
           answer += (i ? "," : "") + configs->Config(i)->FFileName + "#" + std::to_string(configs->Config(i)->FNumber);
         return answer;
       }},
      {"devicemodule", "<collection> <ident:int>", "the stored device's module: \"OK <module>#<number>\"",
       [](TStationCall& call) -> std::string {
         // The stored device's module instance: MODULE#MODULENUM
         std::string answer;
         std::unique_ptr<TObject> copy = ServerCopy(call.remote, call.collection, call.ident, answer);
         if (!copy) return answer;
         auto* device = ObjectAs<TVQ7Device>(copy.get());
         if (device == nullptr) return "ERR 0 not a device";
         return "OK " + device->FModule.Value() + "#" + std::to_string(device->FModuleNum);
       }},
      {"modules", "",
       "the work-module descriptions from the server, as the manager fetches them: \"OK <count> "
       "<file names joined by ,>\"",
       [](TStationCall&) -> std::string {
         RefServerName = gServer;
         TWModDescList* list = GetWorkModDescList(true);
         std::string answer = "OK " + std::to_string(list->GetCount()) + " ";
         for (int32_t i = 0; i < list->GetCount(); ++i) answer += (i ? "," : "") + list->Descript(i)->FFileName;
         return answer;
       }},
      {"newitem", "<collection> [<property>] [<value:int>]",
       "a new item of the loaded collection, named after it, the integer property set, posted in "
       "a committed transaction: \"OK <ident>\"",
       [](TStationCall& call) -> std::string {
         // The property name stands where other commands have an ident.
         std::istringstream args(call.line);
         std::string skip, property;
         int32_t value = 0;
         args >> skip >> skip >> property >> value;
         TReferentCollection* local = FindCollectionByName(call.collection, false, true);
         SetRefTransactionActive(true);
         ScopeExit close([] { SetRefTransactionActive(false); });
         TReferentItem* item = local->CreateNewItem(0);
         if (const TPropInfo* name = item->ClassType()->FindProperty("Name"))
           SetStrProp(item, name, call.collection + " " + std::to_string(item->GetIdent()));
         if (!property.empty()) SetOrdProp(item, item->ClassType()->FindProperty(property), value);
         item->Post();
         if (!GetRefTransactionManagerObject()->Commit()) return "ERR 0 commit refused";
         return "OK " + std::to_string(item->GetIdent());
       }},
      {"saveform", "<collection> <ident:int> <text> ...",
       "saves the selector page's form with those button idents on it", SelectorForm},
      {"form", "<collection> <ident:int>", "\"OK <form text>\" of the selector page, read anew", SelectorForm},
      {"stamp", "<collection> <ident:int> <ident2:int> <count:int> <file>",
       "count commits, the n-th naming both loaded items \"stamp<n>\" in one transaction; n goes "
       "to the file as a line once its commit is acknowledged: \"OK <commits>\"",
       [](TStationCall& call) -> std::string {
         int32_t second = 0, count = 0;
         std::string file;
         call.in >> second >> count >> file;
         TReferentCollection* local = FindCollectionByName(call.collection, false, true);
         TReferentItem* items[] = {FindItem(local, call.ident, true), FindItem(local, second, true)};
         std::ofstream acknowledged(file, std::ios::app);
         for (int32_t n = 1; n <= count; ++n) {
           SetRefTransactionActive(true);
           ScopeExit close([] { SetRefTransactionActive(false); });
           TRefTransactionManager* manager = GetRefTransactionManagerObject();
           for (TReferentItem* item : items) {
             SetStrProp(item, item->ClassType()->FindProperty("Name"), "stamp" + std::to_string(n));
             manager->AddAction(item, otRefWriteRecord);
           }
           if (!manager->Commit()) return "ERR 0 commit " + std::to_string(n) + " refused";
           acknowledged << n << std::endl;
         }
         return "OK " + std::to_string(count);
       }},
      {"upload", "<file> <destination>", "the file to the server as the manager uploads one: \"OK\"",
       [](TStationCall& call) -> std::string {
         std::istringstream words(call.line);
         std::string skip, file, destination;
         words >> skip >> file >> destination;
         RefServerName = gServer;
         SendFileToServer(gServer, file, destination);
         return "OK";
       }},
      {"bits", "<collection> <ident:int> <property> <numbers>",
       "a bit-set property of the loaded item holds exactly those bits (joined by \",\", \"-\" "
       "none), committed",
       [](TStationCall& call) -> std::string {
         std::string property, list;
         call.in >> property >> list;
         TReferentItem* item = FindItem(FindCollectionByName(call.collection, false, true), call.ident, true);
         const TPropInfo* prop = item->ClassType()->FindProperty(property);
         auto* set = prop && prop->Kind == tkClass ? ObjectAs<TLongSet>(GetObjectProp(item, prop)) : nullptr;
         if (set == nullptr) return "ERR 0 no bit set " + property;
         set->Clear();
         std::istringstream numbers(list == "-" ? std::string() : list);
         for (std::string n; std::getline(numbers, n, ',');) set->Include(std::stoi(n));
         return CommitWrite(item);
       }},
      {"history", "<collection:int> <ident:int>",
       "\"RefGetItemHistory\": \"OK <changes>\" and, per change, \" |<mode> <user>\" with \" "
       "<property>=<old>><new>\" per entry (integers as numbers, sets as bit lists, texts as they "
       "are)",
       [](TStationCall& call) -> std::string {
         TRPCResults results;
         if (std::string failed =
                 Call("RefGetItemHistory", {TVarRec(std::stoi(call.collection)), TVarRec(call.ident)}, results);
             !failed.empty())
           return failed;
         TItemHistory history;
         if (results.empty() || !NetStringToObject(history, RPCArgToStr(results[0]))) return "ERR 0 unreadable history";
         std::string answer = "OK " + std::to_string(history.GetCount());
         for (int32_t i = 0; i < history.GetCount(); ++i) {
           auto* change = static_cast<THistoryItem*>(history.Item(i));
           answer += " |" + std::to_string(change->FMode) + " " + std::to_string(change->FUser);
           for (int32_t k = 0; k < change->GetEntries()->GetCount(); ++k) {
             auto* e = static_cast<THistoryEntry*>(change->GetEntries()->GetItem(k));
             auto shown = [&](TLogValue* v) -> std::string {
               if (e->FLogPartType == lptInteger) return std::to_string(v->AsInteger());
               if (e->FLogPartType == lptComp) return std::to_string(v->AsInt64());
               if (e->FLogPartType != lptBlob) return v->FValue;
               std::string bits;
               for (std::size_t b = 0; b < v->FValue.size() * 8; ++b)
                 if (static_cast<unsigned char>(v->FValue[b / 8]) & (1u << (b % 8)))
                   bits += (bits.empty() ? "" : ",") + std::to_string(b);
               return "{" + bits + "}";
             };
             answer += " " + e->FUserProp + "=" + shown(e->GetValue1()) + ">" + shown(e->GetValue2());
           }
         }
         return answer;
       }},
      {"blob", "<collection> <ident:int> <name>",
       "\"OK <text>\" of the item's blob as the server holds it, line breaks written as \\n",
       [](TStationCall& call) -> std::string {
         std::string name;
         call.in >> name;
         std::string text, part;
         int32_t handle = -1;
         // Read in the server's parts; a blob of an unknown size ends with "more" false.
         for (bool more = true; more;) {
           try {
             call.remote.ReadBlob(call.ident, name, static_cast<int32_t>(text.size()), -1, handle, more, part);
           } catch (const Exception&) {
             return Failure();
           }
           if (part.empty()) break;
           text += part;
         }
         return "OK " + OneLine(text);
       }},
      {"where", "<collection> <value:int> <property>",
       "\"OK <idents of the loaded items whose integer property has that value, ascending, joined "
       "by space>\"",
       [](TStationCall& call) -> std::string {
         // ident holds the value looked for.
         std::string property;
         call.in >> property;
         TReferentCollection* local = FindCollectionByName(call.collection, false, false);
         if (local == nullptr) return "ERR 0 not loaded";
         std::vector<int32_t> idents;
         for (int32_t i = 0; i < local->GetCount(); ++i) {
           auto* item = static_cast<TReferentItem*>(local->GetItem(i));
           const TPropInfo* prop = item->ClassType()->FindProperty(property);
           if (prop == nullptr || !IsOrdKind(prop->Kind)) return "ERR 0 no integer property " + property;
           if (GetOrdProp(item, prop) == call.ident) idents.push_back(item->GetIdent());
         }
         std::sort(idents.begin(), idents.end());
         std::string all;
         for (int32_t i : idents) all += (all.empty() ? "" : " ") + std::to_string(i);
         return "OK " + all;
       }},
  };
  return table;
}

std::string Run(const std::string& line, const std::string& station) {
  TStationCall call(line, station);
  return Commands().Dispatch(line, call);
}

}  // namespace
}  // namespace vq

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  if (argc != 2) {
    std::cerr << "usage: vq7-teststation <ini file>\n";
    return 2;
  }
  vq::TTask0Scope task0;
  // The stores and polling the manager installs at its start.
  try {
    // A station keeps no users of its own: its own work sees what it holds,
    // a peer's call served here sees no secrets.
    vq::StartUnattendedProgram("vq7-teststation", vq::OnlyOwnWorkSeesSecrets);
  } catch (const vq::Exception& e) {
    std::cerr << e.Message() << std::endl;
    return 1;
  }
  vq::gIniFile = argv[1];
  vq::TMemIniFile ini(argv[1]);
  vq::gServer = ini.ReadString("Test", "Server", "S");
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
    // One line per answer: a multi-line message is joined.
    for (char& ch : answer)
      if (ch == '\r' || ch == '\n') ch = ' ';
    std::cout << answer << std::endl;
  }
  {
    vq::TBatonRelease release;
    vq::StopDBSyncSession();
    kernel.Stop();
  }
  vq::SetNetKernel(nullptr);
  vq::StopReferenceServer();
  return 0;
}
