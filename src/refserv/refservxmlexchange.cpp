#include "refserv/refservxmlexchange.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/sync/xmlbasket.h"
#include "refload/refloader.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/items/storedscope.h"
#include "refs/server/refserver.h"
#include "refs/server/servertransactions.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/streams/xmlform.h"
#include "refs/streams/xmlreader.h"
#include "refs/streams/xmlwriter.h"
#include "refs/sync/transactions.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eXMLExchangeText{.Code = 5185, .Raise = 1, .NoLastError = 1, .Format = "refXMLExchangeOP: %s"};
tErrorDescr eXMLExchangeClass{
    .Code = 5186, .Raise = 1, .NoLastError = 1, .Format = "refXMLExchangeOP: %s does not make items of class %s"};
tErrorDescr eXMLExchangeSet{
    .Code = 5187, .Raise = 1, .NoLastError = 1, .Format = "refXMLExchangeOP: no loaded XML data of handle %s"};
tErrorDescr eXMLExchangeGUID{
    .Code = 5188, .NoLastError = 1, .Format = "Ident %d of %s holds another item (GUID %s, the file's %s)"};

namespace {

constexpr const char* kRoot = "VQ7References";

// The line of node in text (from 1), for the refusals that point at it.
int LineOf(std::string_view text, const pugi::xml_node& node) {
  const std::ptrdiff_t at = node.offset_debug();
  if (at < 0) return 0;
  const auto end = text.begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(text.size()));
  return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

[[noreturn]] void RefuseLine(std::string_view text, const pugi::xml_node& node, const std::string& what) {
  ProcessErrorDescr(eXMLExchangeText, {TVarRec("line " + std::to_string(LineOf(text, node)) + ": " + what)});
  throw EAbort("unreachable");
}

// An item's ident as the file gives it: a whole number within the idents'
// range, or the file is refused at that line.
int32_t ItemIdentOf(std::string_view text, const pugi::xml_node& item, TReferentCollection* c) {
  const std::string_view value = item.attribute("Ident").value();
  int32_t ident = 0;
  const bool digits = !value.empty() && std::all_of(value.begin() + (value.front() == '-' ? 1 : 0), value.end(),
                                                    [](char ch) { return ch >= '0' && ch <= '9'; });
  if (!digits || value.size() > 11 || !TryStrToInt(value, ident))
    RefuseLine(
        text, item,
        "item ident \"" + std::string(value) + "\" of " + c->GetNameText() + " is not a whole number of 32 bits");
  return ident;
}

TReferentCollection* CollectionOfLink(const TAnyItemLink& link) {
  if (link.FRefNo != 0) return CollectionByRefNo(link.FRefNo);
  return link.FRefName.empty() ? nullptr : FindCollectionByName(link.FRefName, false, false);
}

// Every link that names an item, the root link left out.
std::vector<TXMLExchangeLinkedItem*> LinksOf(TXMLExchangeClassifier& basket) {
  std::vector<TXMLExchangeLinkedItem*> links;
  for (TXMLExchangeCollection* c : {static_cast<TXMLExchangeCollection*>(&basket), basket.GetLeafLinks()})
    for (int32_t i = 0; i < c->GetCount(); ++i)
      if (auto* link = ObjectAs<TXMLExchangeLinkedItem>(static_cast<TObject*>(c->GetItem(i))))
        if (link->GetIdent() != 0 && (link->FRefNo != 0 || !link->FRefName.empty())) links.push_back(link);
  return links;
}

void ReadBasket(TXMLExchangeClassifier& basket, const std::string& leaves, const std::string& groups) {
  if (!NetStringToObject(*basket.GetLeafLinks(), leaves) || !NetStringToObject(basket, groups))
    ProcessErrorDescr(eXMLExchangeText, {TVarRec(std::string("the links can not be read"))});
  basket.FindRoot();
}

// The class named, when the collection makes items of it: its own item
// classes and the registered classes descending from its item class, as a
// write from a station is allowed to make.
TClass ItemClassNamed(TReferentCollection* c, const std::string& name) {
  std::vector<TClass> classes;
  c->CollectItemClasses(classes);
  for (TClass cls : classes)
    if (cls != nullptr && SameText(cls->ClassName(), name) && cls->CanCreate()) return cls;
  const TClass itemClass = c->GetItemClass();
  const TClass cls = name.empty() ? nullptr : GetClass(name);
  if (cls != nullptr && itemClass != nullptr && cls->InheritsFrom(itemClass) && cls->CanCreate()) return cls;
  ProcessErrorDescr(eXMLExchangeClass, {TVarRec(c->GetNameText()), TVarRec(name)});
  return nullptr;
}

// The file's items of one working collection, held in a collection of the
// loading manager's own: outside the registry, whose names every manager shares.
struct TXMLSetCollection {
  std::string TableName;  // the working collection's name
  int32_t RefNo = 0;      // the working collection's number
  std::unique_ptr<TReferentCollection> Items;

  // The number and name of the manager's exchange collection that shows them.
  int32_t ExchangeRefNo() const { return RefNo > 0 ? kXMLCollectionRefNoBase + RefNo : 0; }
  std::string ExchangeName() const { return kXMLCollectionPrefix + TableName; }
  // Whether a link names this collection: by the exchange collection's number
  // or name, or by the working collection's.
  bool Names(int32_t refNo, const std::string& refName) const {
    if (refNo != 0) return refNo == RefNo || (RefNo > 0 && refNo == ExchangeRefNo());
    return SameText(refName, TableName) || SameText(refName, ExchangeName());
  }
};

struct TLoadedSet {
  std::uint64_t Connection = 0;
  std::string Id;
  std::vector<TXMLSetCollection> Collections;

  TXMLSetCollection& HolderOf(TReferentCollection* c) {
    for (TXMLSetCollection& held : Collections)
      if (SameText(held.TableName, c->GetNameText())) return held;
    TXMLSetCollection& held = Collections.emplace_back();
    held.TableName = c->GetNameText();
    held.RefNo = c->GetRefNo();
    held.Items = std::make_unique<TReferentCollection>();
    held.Items->SetItemClass(TReferentItem::StaticClass());
    if (held.RefNo > 0) held.Items->SetRefNo(int16_t(held.ExchangeRefNo()));
    return held;
  }
};

tErrorDescr eTraceXMLSetFreed{.Code = 33,
                              .NoLastError = 1,
                              .Format = "refXMLExchangeOP: loaded XML data %s of a closed connection freed, %d held"};

std::mutex& SetsLock() {
  static std::mutex lock;
  return lock;
}
// One set per connection: a new load replaces the connection's last one, and
// the set goes with its connection.
std::map<std::string, std::shared_ptr<TLoadedSet>>& Sets() {
  static std::map<std::string, std::shared_ptr<TLoadedSet>> sets;
  return sets;
}

std::string NewSetId() {
  static std::mt19937_64 random{std::random_device{}()};
  std::ostringstream text;
  text << "xml-" << std::hex << random() << random();
  return text.str();
}

std::shared_ptr<TLoadedSet> ParseLoadedSet(const std::string& text) {
  if (text.size() > kMaxXMLExchangeText)
    ProcessErrorDescr(eXMLExchangeText, {TVarRec(std::string("the XML text is larger than allowed"))});
  pugi::xml_document doc;
  // Document types are parsed only to be refused: no entity of the file is ever expanded.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype);
  if (!parsed)
    ProcessErrorDescr(eXMLExchangeText, {TVarRec(std::string("the text is not XML: ") + parsed.description())});
  for (const pugi::xml_node& node : doc.children())
    if (node.type() == pugi::node_doctype)
      ProcessErrorDescr(eXMLExchangeText, {TVarRec(std::string("a document type is not accepted"))});
  const pugi::xml_node root = doc.document_element();
  if (!SameText(root.name(), kRoot))
    ProcessErrorDescr(eXMLExchangeText, {TVarRec(std::string("the root element is not ") + kRoot)});

  auto set = std::make_shared<TLoadedSet>();
  TAllReferences* all = AllReferences();
  for (const pugi::xml_node& element : root.children()) {
    if (element.type() != pugi::node_element) continue;
    TReferentCollection* c = nullptr;
    for (int32_t i = 0; all != nullptr && c == nullptr && i < all->Count(); ++i)
      if (TReferentCollection* each = all->GetCollection(i); each && XmlSafeName(each->GetNameText()) == element.name())
        c = each;
    if (c == nullptr) ProcessErrorDescr(eNotFound, {TVarRec(std::string(element.name()))});
    TXMLSetCollection& held = set->HolderOf(c);
    for (const pugi::xml_node& e : element.child("Items").children("Item")) {
      const TClass cls = ItemClassNamed(c, e.attribute("ClassName").value());
      if (!cls->InheritsFrom(TReferentItem::StaticClass()))
        ProcessErrorDescr(eXMLExchangeClass, {TVarRec(c->GetNameText()), TVarRec(cls->ClassName())});
      const int32_t ident = ItemIdentOf(text, e, c);
      if (held.Items->FindItem(ident) != nullptr)
        ProcessErrorDescr(eXMLExchangeText,
                          {TVarRec(Format("item %d of %s comes twice", {ident, TVarRec(c->GetNameText())}))});
      TReferentItem* item = nullptr;
      {
        TStoredItemScope stored;
        item = static_cast<TReferentItem*>(held.Items->CreateItemOfClass(ident, cls));
      }
      item->SetFlag(TReferentItem::rfLoading, true);
      ScopeExit loaded([item] { item->SetFlag(TReferentItem::rfLoading, false); });
      try {
        ReadObjectFromXML(*item, e);
      } catch (const ProcessErrorException&) {
        throw;
      } catch (const Exception& error) {
        RefuseLine(text, e, Format("item %d of %s: %s", {ident, TVarRec(c->GetNameText()), TVarRec(error.Message())}));
      }
      item->SetGUIDString(e.attribute("GUIDString").value());
    }
  }
  return set;
}

// The set a connection loaded under id; refused for any other connection.
std::shared_ptr<TLoadedSet> SetOf(const std::string& id) {
  std::lock_guard<std::mutex> guard(SetsLock());
  auto it = Sets().find(id);
  if (it == Sets().end() || it->second->Connection != CurrentRPCConnection())
    ProcessErrorDescr(eXMLExchangeSet, {TVarRec(id)});
  return it->second;
}

// The set the calling connection loaded last; null when none.
std::shared_ptr<TLoadedSet> SetOfCaller() {
  std::lock_guard<std::mutex> guard(SetsLock());
  for (const auto& [id, set] : Sets())
    if (set->Connection == CurrentRPCConnection()) return set;
  return nullptr;
}

void AddLinkTo(TXMLExchangeClassifier& basket, const TXMLSetCollection& held, int32_t ident) {
  TXMLExchangeCollection* leaves = basket.GetLeafLinks();
  auto* link = static_cast<TXMLExchangeLinkedItem*>(leaves->CreateNewItem(leaves->NextLinkIdent()));
  bool linked = false;
  ScopeExit undo([&] {
    if (linked) basket.GetRootLink()->RemoveChild(link, true);
    link->Cancel();
  });
  basket.GetRootLink()->AddChild(link, 1);
  linked = true;
  link->FRefNo = held.ExchangeRefNo();
  link->FRefName = held.ExchangeName();
  link->FObjID = ident;
  link->Post();
  undo.Release();
  leaves->IndexLink(link);
}

void AddStatus(TXMLItemsImportStatuses& statuses, const TXMLSetCollection* held, TReferentItem* item, bool ok,
               int32_t code, const std::string& description) {
  auto* status = static_cast<TXMLItemsImportStatus*>(statuses.CreateNewItem(statuses.GetCount() + 1));
  status->FName = status->FAltName = status->FusrItemName = item->GetItemName();
  if (held != nullptr) {
    status->FRefNo = held->RefNo;
    status->FRefName = held->TableName;
  }
  status->FObjID = item->GetIdent();
  status->FimportState = ok;
  status->FmessageCode = code;
  status->Fdescription = description;
  status->Post();
}

void Save(const TArrayOfConst& args, TArrayOfConst& results) {
  CheckSessionPrivilege(0);
  TXMLExchangeClassifier basket;
  ReadBasket(basket, GetConstArgStr(args, 1, ""), GetConstArgStr(args, 2, ""));
  results.emplace_back(SaveLinkedItemsXML(basket));
}

void Load(const TArrayOfConst& args, TArrayOfConst& results) {
  CheckSessionPrivilege(0);
  std::shared_ptr<TLoadedSet> set = ParseLoadedSet(GetConstArgStr(args, 1, ""));
  set->Connection = CurrentRPCConnection();
  set->Id = NewSetId();
  TXMLExchangeClassifier basket;
  for (const TXMLSetCollection& held : set->Collections)
    for (int32_t i = 0; i < held.Items->GetCount(); ++i) AddLinkTo(basket, held, held.Items->GetItem(i)->GetIdent());
  std::vector<std::shared_ptr<TLoadedSet>> replaced;
  {
    std::lock_guard<std::mutex> guard(SetsLock());
    for (auto it = Sets().begin(); it != Sets().end();) {
      if (it->second->Connection != set->Connection) {
        ++it;
        continue;
      }
      replaced.push_back(std::move(it->second));
      it = Sets().erase(it);
    }
    Sets()[set->Id] = set;
  }
  results.emplace_back(ObjectToNetString(basket.GetLeafLinks()));
  results.emplace_back(ObjectToNetString(&basket));
  results.emplace_back(set->Id);
}

// The calling connection's loaded items, as its exchange collections read
// them: the working collection's name, then the collection's net-object
// string, for every collection the set holds; nothing without a set.
void Read(const TArrayOfConst&, TArrayOfConst& results) {
  CheckSessionPrivilege(0);
  const std::shared_ptr<TLoadedSet> set = SetOfCaller();
  if (set == nullptr) return;
  for (const TXMLSetCollection& held : set->Collections) {
    // The items alone: the collection's own properties (its name above all)
    // are the manager's.
    TBytesStream stream;
    WriteObjectToNetStream(held.Items.get(), nullptr, stream, "{*}");
    results.emplace_back(held.TableName);
    results.emplace_back(
        std::string(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::size_t>(stream.Size())));
  }
}

void Copy(const TArrayOfConst& args, TArrayOfConst& results) {
  CheckSessionPrivilege(0);
  const std::string station = CallingStation(args, -1);
  std::shared_ptr<TLoadedSet> set = SetOf(GetConstArgStr(args, 3, ""));
  // The basket's collections are named in the registry: read, copied out and
  // gone again before anything here waits.
  struct TKey {
    int32_t RefNo;
    std::string RefName;
    int32_t ObjID;
  };
  std::vector<TKey> keys;
  {
    TXMLExchangeClassifier basket;
    ReadBasket(basket, GetConstArgStr(args, 1, ""), GetConstArgStr(args, 2, ""));
    for (TXMLExchangeLinkedItem* link : LinksOf(basket)) keys.push_back({link->FRefNo, link->FRefName, link->FObjID});
  }

  TXMLItemsImportStatuses statuses;
  TActionCollection actions;
  std::vector<std::pair<const TXMLSetCollection*, TReferentItem*>> accepted;
  for (const TKey& link : keys) {
    const TXMLSetCollection* held = nullptr;
    for (const TXMLSetCollection& each : set->Collections)
      if (held == nullptr && each.Names(link.RefNo, link.RefName)) held = &each;
    auto* item = held != nullptr ? held->Items->Find<TReferentItem>(link.ObjID) : nullptr;
    if (item == nullptr) continue;
    TReferentCollection* c = FindCollectionByName(held->TableName, true, false);
    if (c == nullptr) {
      AddStatus(statuses, held, item, false, eNotFound.Code, "no collection " + held->TableName);
      continue;
    }
    if (!CallerHasRight(c->GetUpdateRight(), station)) {
      AddStatus(statuses, held, item, false, 221, "no right to change " + c->GetCollectionName());
      continue;
    }
    if (TReferentItem* present = c->Find<TReferentItem>(item->GetIdent())) {
      if (!SameText(present->GetGUIDString(), item->GetGUIDString())) {
        AddStatus(statuses, held, item, false, eXMLExchangeGUID.Code,
                  Format(eXMLExchangeGUID.Format, {item->GetIdent(), TVarRec(c->GetNameText()),
                                                   TVarRec(present->GetGUIDString()), TVarRec(item->GetGUIDString())}));
        continue;
      }
    }
    auto action = std::make_unique<TActionItem>();
    action->Ident = actions.NextIdent();
    action->ColName = c->GetNameText();
    action->ItemIdent = item->GetIdent();
    action->Operation = otRefWriteRecord;
    action->Parameter = ObjectToNetString(item);
    if (actions.InsertSorted(action.get()) >= 0) (void)action.release();
    accepted.emplace_back(held, item);
  }
  std::string failure;
  if (actions.GetCount() > 0) {
    try {
      CommitActions(station, actions);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  // One transaction: all the accepted items came in, or none did.
  for (const auto& [held, item] : accepted)
    AddStatus(statuses, held, item, failure.empty(), failure.empty() ? 0 : 1, failure.empty() ? "imported" : failure);
  results.emplace_back(ObjectToNetString(&statuses));
}

}  // namespace

std::string SaveLinkedItemsXML(TXMLExchangeClassifier& basket) {
  std::map<TReferentCollection*, std::set<int32_t>> wanted;
  for (TXMLExchangeLinkedItem* link : LinksOf(basket))
    if (TReferentCollection* c = CollectionOfLink(*link)) wanted[c].insert(link->FObjID);

  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child(kRoot);
  TAllReferences* all = AllReferences();
  for (int32_t i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    auto it = wanted.find(c);
    if (it == wanted.end()) continue;
    pugi::xml_node element = root.append_child(XmlSafeName(c->GetNameText()).c_str());
    TXMLWriter writer("*");
    {
      c->EnterCollectionExclusive(true, "refXMLExchangeOP.save", -2, false);
      ScopeExit leave([c] { c->LeaveCollectionExclusive(); });
      writer.WriteObjectToXML(c, element);
    }
    pugi::xml_node items = element.child("Items");
    for (pugi::xml_node item = items.child("Item"); item;) {
      pugi::xml_node next = item.next_sibling("Item");
      TReferentItem* source = c->Find<TReferentItem>(item.attribute("Ident").as_int());
      if (source == nullptr || !it->second.contains(source->GetIdent())) {
        items.remove_child(item);
        item = next;
        continue;
      }
      item.append_attribute("ClassName") = source->ClassName().c_str();
      // Secrets never leave the server in an exchange file.
      for (const TPropInfo* prop : source->ClassType()->Properties()) {
        if (!source->IsProtected(prop->Name)) continue;
        item.remove_attribute(prop->Name.c_str());
        while (pugi::xml_node child = item.child(prop->Name.c_str())) item.remove_child(child);
      }
      item = next;
    }
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

void ClearXMLExchangeSets() {
  std::map<std::string, std::shared_ptr<TLoadedSet>> gone;
  std::lock_guard<std::mutex> guard(SetsLock());
  gone.swap(Sets());
}

void DropClosedXMLExchangeSets() {
  std::vector<std::shared_ptr<TLoadedSet>> closed;
  std::size_t held = 0;
  {
    std::lock_guard<std::mutex> guard(SetsLock());
    for (auto it = Sets().begin(); it != Sets().end();) {
      if (RPCConnectionOpen(it->second->Connection)) {
        ++it;
        continue;
      }
      closed.push_back(std::move(it->second));
      it = Sets().erase(it);
    }
    held = Sets().size();
  }
  for (const std::shared_ptr<TLoadedSet>& set : closed)
    ProcessErrorDescr(eTraceXMLSetFreed, {TVarRec(set->Id), TVarRec(static_cast<int32_t>(held))});
}

std::size_t LoadedXMLExchangeSetCount() {
  std::lock_guard<std::mutex> guard(SetsLock());
  return Sets().size();
}

void RegisterXMLExchangeFunctions() {
  RegisterOwnServerFunction("refXMLExchangeOP", [](const TArrayOfConst& args, TArrayOfConst& results) {
    const std::string operation = GetConstArgStr(args, 0, "");
    if (operation == "save")
      Save(args, results);
    else if (operation == "load")
      Load(args, results);
    else if (operation == "copy")
      Copy(args, results);
    else if (operation == "read")
      Read(args, results);
    else
      ProcessErrorDescr(eBadRequest, {TVarRec(std::string("refXMLExchangeOP ") + operation)});
  });
}

}  // namespace vq
