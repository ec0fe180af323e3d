#include "refload/colxml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <unordered_set>

#include "kernel/taskkernel.h"
#include "refload/propsfilter.h"
#include "refload/xmlerrors.h"
#include "refs/items/classif.h"
#include "refs/items/classprops.h"
#include "refs/items/leafcollections.h"
#include "refs/items/prioritycol.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/streams/xmlform.h"
#include "refs/streams/xmlwriter.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

tErrorDescr eTraceExporting{.Code = 33, .NoLastError = 1, .Format = "Exporting to XML collection \"%s\""};
tErrorDescr eTraceSaveFailed{.Code = 33, .NoLastError = 1, .Format = "SaveColToXML %s failed: %s(%s)"};
tErrorDescr eTraceExportStarted{
    .Code = 33, .NoLastError = 1, .Format = "/SaveCollectionsToXML command line parameter found. Export started"};
tErrorDescr eTraceExportFailed{
    .Code = 33, .NoLastError = 1, .Format = "SaveColToXML at LoadReferences %s failed: %s(%s)"};
tErrorDescr eTraceExportFinished{.Code = 33, .NoLastError = 1, .Format = "SaveCollectionsToXML finished."};

constexpr const char* kExportFolder = "col_xml";

bool BoolAttribute(const pugi::xml_node& node, const char* name) {
  const std::string value = node.attribute(name).value();
  return value == "1" || SameText(value, "true");
}

// A name holding a space or a comma goes in double quotes.
std::string BlobNamesText(const TStringList& names) {
  std::string text;
  for (int i = 0; i < names.Count(); ++i) {
    std::string name = names.Get(i);
    if (name.find_first_of(" ,") != std::string::npos) name = "\"" + name + "\"";
    if (i > 0) text += ',';
    text += name;
  }
  return text;
}

std::string Base64NoBreaks(const std::string& bytes) {
  std::string text = Base64Lines(bytes);
  std::erase(text, '\r');
  std::erase(text, '\n');
  return text;
}

TReferentItem* ItemOfElement(TReferentCollection* c, const pugi::xml_node& element) {
  const pugi::xml_attribute ident = element.attribute("Ident");
  if (!ident) return nullptr;
  return c->Find(ident.as_int());
}

// Secrets never leave the station in an export.
void DropProtected(TReferentCollection* c, pugi::xml_node& items) {
  for (pugi::xml_node element : items.children("Item")) {
    TReferentItem* item = ItemOfElement(c, element);
    if (item == nullptr) continue;
    for (const TPropInfo* prop : item->ClassType()->Properties()) {
      if (!item->IsProtected(prop->Name)) continue;
      element.remove_attribute(prop->Name.c_str());
      while (pugi::xml_node child = element.child(prop->Name.c_str())) element.remove_child(child);
    }
  }
}

void WriteBlobsData(TReferentCollection* c, pugi::xml_node& items) {
  if (c->GetBlobFieldCount() == 0) return;
  for (pugi::xml_node element : items.children("Item")) {
    TReferentItem* item = ItemOfElement(c, element);
    if (item == nullptr) continue;
    pugi::xml_node blobs = element.append_child("BlobData");
    for (int i = 0; i < c->GetBlobFields()->Count(); ++i) {
      const std::string name = c->GetBlobFields()->Get(i);
      std::string value;
      if (!item->GetServBLOB(nullptr, name, value) || value.empty()) continue;
      blobs.append_child(XmlSafeName(name).c_str()).text().set(Base64NoBreaks(value).c_str());
    }
  }
}

TCustomPriorityCollection* PriorityOf(TReferentItem* item) {
  return dynamic_cast<TCustomPriorityCollection*>(item->GetCollection());
}

bool HasPriorityLeaf(TReferentCollection* collection) {
  auto* classifier = dynamic_cast<TClassifier*>(collection);
  if (classifier == nullptr) return false;
  TLeafCollections& leaves = classifier->GetLeafCollections();
  for (int32_t i = 0; i < leaves.Count(); ++i)
    if (dynamic_cast<TCustomPriorityCollection*>(leaves.GetCollection(i)) != nullptr) return true;
  return false;
}

// Children of one priority collection take its order (then their idents)
// among the places they hold; children of other collections keep theirs,
// as they compare equal to everything.
void SortByPriority(std::vector<TReferentItem*>& items) {
  std::map<TCustomPriorityCollection*, std::vector<size_t>> places;
  for (size_t i = 0; i < items.size(); ++i)
    if (TCustomPriorityCollection* p = PriorityOf(items[i])) places[p].push_back(i);
  for (auto& [collection, at] : places) {
    std::vector<TReferentItem*> group;
    for (size_t i : at) group.push_back(items[i]);
    std::stable_sort(group.begin(), group.end(), [c = collection](TReferentItem* a, TReferentItem* b) {
      const int order = c->GetOrder().Compare(a, b);
      return order != 0 ? order < 0 : a->GetIdent() < b->GetIdent();
    });
    for (size_t k = 0; k < at.size(); ++k) items[at[k]] = group[k];
  }
}

// The reference writer: which child items go under a written object.
// ChildMode 0 none, 1 children in the written collection, 2 children in
// other collections, any other value all of them.
class TRefXMLWriter : public TXMLWriter {
 public:
  using TXMLWriter::TXMLWriter;
  void SetChildMode(int32_t mode, TReferentCollection* collection) {
    childMode_ = mode;
    if (mode != 0) childCollection_ = collection;
  }
  bool OnlyActive = false;

 protected:
  void GetChildItems(TObject* obj, std::vector<TObject*>& children) override {
    if (childMode_ == 0) return;
    children.clear();
    TReferentItem* node = nullptr;
    std::function<bool(TReferentItem*)> wanted = [](TReferentItem*) { return true; };
    if (obj == childCollection_) {
      if (childMode_ == 2) return;
      auto* classifier = dynamic_cast<TClassifier*>(childCollection_);
      if (classifier == nullptr) return;
      node = GetClassifierRoot(classifier);
    } else if (auto* item = ObjectAs<TReferentItem>(obj); item && IsClassifierItem(obj) && item->GetIdent() != 0) {
      node = item;
      if (childMode_ == 1) {
        if (item->GetCollection() != childCollection_) return;
        wanted = [this](TReferentItem* child) { return child->GetCollection() == childCollection_; };
      } else if (childMode_ == 2) {
        wanted = [this](TReferentItem* child) { return child->GetCollection() != childCollection_; };
      }
    }
    if (node == nullptr) return;
    // A classifier whose helpers both serve one collection hands out its
    // children twice; each is written once.
    std::unordered_set<TObject*> seen;
    const int32_t count = GetChildCount(node);
    std::vector<TReferentItem*> items;
    for (int32_t i = 0; i < count; ++i) {
      TReferentItem* child = GetChildItem(node, i);
      if (child == nullptr || !wanted(child) || (OnlyActive && !RefItemIsUsable(child))) continue;
      if (seen.insert(child).second) items.push_back(child);
    }
    if (HasPriorityLeaf(node->GetCollection()) ||
        std::any_of(items.begin(), items.end(), [](TReferentItem* c) { return PriorityOf(c) != nullptr; }))
      SortByPriority(items);
    children.assign(items.begin(), items.end());
  }

 private:
  int32_t childMode_ = 0;
  TReferentCollection* childCollection_ = nullptr;
};

// An integer attribute that must fit 32 bits (absent: fallback).
int32_t Int32Attribute(const pugi::xml_node& node, const char* name, int32_t fallback) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) return fallback;
  const int64_t value = StrToInt64(a.value());
  if (value < INT32_MIN || value > INT32_MAX) throw ERangeError(std::string(name) + " is out of range");
  return static_cast<int32_t>(value);
}

TReferentItem* FindItemByGUID(TReferentCollection* c, const std::string& guid) {
  for (int32_t i = 0; i < c->GetCount(); ++i)
    if (TReferentItem* item = c->Item(i); item != nullptr && SameText(item->GetGUIDString(), guid)) return item;
  return nullptr;
}

}  // namespace

void GetRefData(const pugi::xml_node& command, pugi::xml_node& result) {
  const std::string name = command.attribute("RefName").value();
  TReferentCollection* c = FindCollectionByName(name, true, true);
  if (!c->GetXMLExport()) RaiseRefError(eNotFound, {name});
  TObject* target = c;
  if (const pugi::xml_attribute ident = command.attribute("RefItemIdent")) {
    target = FindItem(c, Int32Attribute(command, "RefItemIdent", 0), true);
  } else if (const pugi::xml_attribute guid = command.attribute("RefItemGUID")) {
    target = FindItemByGUID(c, guid.value());
    if (target == nullptr) throw XMLException("No item with GUID " + std::string(guid.value()) + " in " + name);
  }
  pugi::xml_node ref = result.append_child("VQ7Reference");
  if (c->GetBlobFieldCount() > 0)
    ref.append_attribute("BlobNames").set_value(BlobNamesText(*c->GetBlobFields()).c_str());
  std::string mask = c->GetXMLMask();
  if (mask.empty() || mask == "*") {
    const pugi::xml_attribute propMask = command.attribute("PropMask");
    mask = propMask ? propMask.value() : "*";
  }
  ref.append_attribute("DataVersion").set_value(static_cast<unsigned long long>(c->GetVersionValue()));
  const bool macroPropTags = BoolAttribute(command, "MacroPropTags");
  TPropListBuilder builder;
  if (macroPropTags || BoolAttribute(command, "WithMacroProp"))
    builder = [](TClass cls) {
      TPropInfoList list;
      GetClassPropList(cls, list, false);
      return list;
    };
  TRefXMLWriter writer(mask, builder);
  writer.SetChildMode(Int32Attribute(command, "WithChildItems", 0), c);
  writer.OnlyActive = BoolAttribute(command, "OnlyActive");
  writer.WriteAll = !BoolAttribute(command, "IgnoreDefaults");
  writer.LinkPropsAsElements = macroPropTags;
  writer.LinkPropsInPropList = macroPropTags && BoolAttribute(command, "WithoutTagNames");
  writer.NumericValues = BoolAttribute(command, "IgnoreEnums");
  writer.AddFilter(std::make_shared<TXMLNetWriterFilterClass>(CreatePropsFilter(command.child("PROPFILTERS")),
                                                              BoolAttribute(command, "OnlyActive")));
  {
    // Nothing changes the collection while it is written.
    c->EnterCollectionExclusive(true, "TRefXMLWriter.SortColItemByIndex", -2, false);
    ScopeExit leave([c] { c->LeaveCollectionExclusive(); });
    writer.WriteObjectToXML(target, ref);
  }
  pugi::xml_node items = ref.child("Items");
  DropProtected(c, items);
  if (BoolAttribute(command, "WithBlobsData")) WriteBlobsData(c, items);
}

std::string ColXMLFileName(const std::string& collectionName) {
  return std::string(kExportFolder) + "/col_" + collectionName + ".xml";
}

void SaveColToXML(TReferentCollection* c) {
  const std::string name = c->GetNameText();
  try {
    c->SetXMLExport(true, "*");
    ProcessErrorDescr(eTraceExporting, {name});
    if (auto* classifier = dynamic_cast<TClassifier*>(c)) {
      TLeafCollections& leaves = classifier->GetLeafCollections();
      for (int32_t i = 0; i < leaves.Count(); ++i)
        if (leaves.GetCollection(i) != c) SaveColToXML(leaves.GetCollection(i));
    }
    // Collection names become file names: only plain ones do.
    if (name.empty() || !std::all_of(name.begin(), name.end(),
                                     [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }))
      throw EConvertError("Collection name \"" + name + "\" cannot name an export file");
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node commandResult = document.append_child("VQ7QueryResult").append_child("CommandResult");
    auto save = [&] {
      std::filesystem::create_directories(kExportFolder);
      if (!document.save_file(ColXMLFileName(name).c_str(), "  ", pugi::format_default, pugi::encoding_utf8))
        throw EFCreateError("Cannot write " + ColXMLFileName(name));
    };
    // What was gathered is written out even when the request failed.
    ScopeExit written([&] { save(); });
    const std::string requestText =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"" + name +
        "\" WithBlobsData=\"1\"/></VQ7Query>";
    pugi::xml_document request;
    request.load_string(requestText.c_str());
    GetRefData(request.child("VQ7Query").child("VQ7CMD"), commandResult);
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    TraceCurrentException(eTraceSaveFailed, {name});
  }
}

void ExportCollectionsToXML(const std::vector<std::string>& names) {
  ProcessErrorDescrNoArgs(eTraceExportStarted);
  for (const std::string& name : names) {
    try {
      SaveColToXML(FindCollectionByName(name, true, true));
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      TraceCurrentException(eTraceExportFailed, {name});
    }
  }
  ProcessErrorDescrNoArgs(eTraceExportFinished);
}

}  // namespace vq
