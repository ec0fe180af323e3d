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

#include "core/errors.h"
#include "core/rpc.h"
#include "core/varrecut.h"
#include "domain/xmlbasket.h"
#include "refs/netreader.h"
#include "refs/netwriter.h"
#include "refs/refcollection.h"
#include "refs/referent.h"
#include "refs/referrors.h"
#include "refs/refregistry.h"
#include "refs/refserver.h"
#include "refs/servertransactions.h"
#include "refs/transactions.h"
#include "refs/xmlform.h"
#include "refs/xmlreader.h"
#include "refs/xmlwriter.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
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

// One item a file brought, standing outside every collection.
struct TLoadedItem {
  std::string ColName;
  int32_t RefNo = 0;
  int32_t Ident = 0;
  std::string GUID;
  std::unique_ptr<TObject> Item;
};

struct TLoadedSet {
  std::uint64_t Connection = 0;
  std::vector<TLoadedItem> Items;
};

std::mutex& SetsLock() {
  static std::mutex lock;
  return lock;
}
// One set per connection: a new load replaces the connection's last one.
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
    for (const pugi::xml_node& e : element.child("Items").children("Item")) {
      const TClass cls = ItemClassNamed(c, e.attribute("ClassName").value());
      std::unique_ptr<TObject> made = cls->Create();
      auto* item = ObjectAs<TReferentItem>(made.get());
      if (item == nullptr) ProcessErrorDescr(eXMLExchangeClass, {TVarRec(c->GetNameText()), TVarRec(cls->ClassName())});
      TLoadedItem loaded;
      loaded.ColName = c->GetNameText();
      loaded.RefNo = c->GetRefNo();
      loaded.Ident = e.attribute("Ident").as_int();
      item->Create(loaded.Ident);
      item->SetFlag(TReferentItem::rfLoading, true);
      ReadObjectFromXML(*item, e);
      item->SetFlag(TReferentItem::rfLoading, false);
      loaded.GUID = UpperCase(e.attribute("GUIDString").value());
      loaded.Item = std::move(made);
      set->Items.push_back(std::move(loaded));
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

void AddLinkTo(TXMLExchangeClassifier& basket, const TLoadedItem& loaded) {
  TXMLExchangeCollection* leaves = basket.GetLeafLinks();
  auto* link = static_cast<TXMLExchangeLinkedItem*>(leaves->CreateNewItem(leaves->NextLinkIdent()));
  bool linked = false;
  ScopeExit undo([&] {
    if (linked) basket.GetRootLink()->RemoveChild(link, true);
    link->Cancel();
  });
  basket.GetRootLink()->AddChild(link, 1);
  linked = true;
  link->FRefNo = loaded.RefNo;
  link->FRefName = loaded.ColName;
  link->FObjID = loaded.Ident;
  link->Post();
  undo.Release();
  leaves->IndexLink(link);
}

void AddStatus(TXMLItemsImportStatuses& statuses, const std::string& name, bool ok, int32_t code,
               const std::string& description) {
  auto* status = static_cast<TXMLItemsImportStatus*>(statuses.CreateNewItem(statuses.GetCount() + 1));
  status->FName = status->FAltName = status->FusrItemName = name;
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
  TXMLExchangeClassifier basket;
  for (const TLoadedItem& loaded : set->Items) AddLinkTo(basket, loaded);
  const std::string id = NewSetId();
  {
    std::lock_guard<std::mutex> guard(SetsLock());
    std::erase_if(Sets(), [&](const auto& entry) { return entry.second->Connection == set->Connection; });
    Sets()[id] = set;
  }
  results.emplace_back(ObjectToNetString(basket.GetLeafLinks()));
  results.emplace_back(ObjectToNetString(&basket));
  results.emplace_back(id);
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
  std::vector<std::string> accepted;
  for (const TKey& link : keys) {
    auto found = std::find_if(set->Items.begin(), set->Items.end(), [&](const TLoadedItem& loaded) {
      return loaded.Ident == link.ObjID &&
             (link.RefNo != 0 ? loaded.RefNo == link.RefNo : SameText(loaded.ColName, link.RefName));
    });
    if (found == set->Items.end()) continue;
    auto* item = static_cast<TReferentItem*>(found->Item.get());
    const std::string name = item->GetItemName();
    TReferentCollection* c = FindCollectionByName(found->ColName, true, false);
    if (c == nullptr) {
      AddStatus(statuses, name, false, eNotFound.Code, "no collection " + found->ColName);
      continue;
    }
    if (!CallerHasRight(c->GetUpdateRight(), station)) {
      AddStatus(statuses, name, false, 221, "no right to change " + c->GetNameText());
      continue;
    }
    if (TReferentItem* present = c->Find<TReferentItem>(found->Ident)) {
      if (!SameText(present->GetGUIDString(), found->GUID)) {
        AddStatus(statuses, name, false, eXMLExchangeGUID.Code,
                  Format(eXMLExchangeGUID.Format, {found->Ident, TVarRec(c->GetNameText()),
                                                   TVarRec(present->GetGUIDString()), TVarRec(found->GUID)}));
        continue;
      }
    }
    auto action = std::make_unique<TActionItem>();
    action->Ident = actions.NextIdent();
    action->ColName = c->GetNameText();
    action->ItemIdent = found->Ident;
    action->Operation = otRefWriteRecord;
    action->Parameter = ObjectToNetString(item);
    if (actions.InsertSorted(action.get()) >= 0) (void)action.release();
    accepted.push_back(name);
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
  for (const std::string& name : accepted)
    AddStatus(statuses, name, failure.empty(), failure.empty() ? 0 : 1, failure.empty() ? "imported" : failure);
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
  std::lock_guard<std::mutex> guard(SetsLock());
  Sets().clear();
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
    else
      ProcessErrorDescr(eBadRequest, {TVarRec(std::string("refXMLExchangeOP ") + operation)});
  });
}

}  // namespace vq
