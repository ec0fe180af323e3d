#include "http/xmlrefcmds.h"

#include <pugixml.hpp>

#include <algorithm>
#include <mutex>

#include "core/data/bmppng.h"
#include "core/data/lzw.h"
#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "http/xmlexec.h"
#include "refload/colxml.h"
#include "refload/xmlerrors.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/streams/xmlform.h"

namespace vq {

namespace {

constexpr std::size_t kBlobLineLength = 68;
// An unpacked blob is a picture: no larger than the largest blob a station
// may store, and well inside an answer even as Base64.
constexpr int64_t kMaxUnpackedBlobSize = int64_t{64} << 20;

// "1"/"true" and "0"/"false"; anything else keeps the default.
bool BoolParameter(const pugi::xml_node& node, const char* name, bool fallback) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) return fallback;
  const std::string value = a.value();
  if (value == "1" || SameText(value, "true")) return true;
  if (value == "0" || SameText(value, "false")) return false;
  return fallback;
}

std::string RequiredParameter(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) ProcessErrorDescr(eXMLAttributeNotFound, {TVarRec(std::string(node.name()) + "/@" + name)});
  return a.value();
}

TReferentCollection* OfferedCollection(const std::string& name) {
  TReferentCollection* c = FindCollectionByName(name, true, true);
  if (!c->GetXMLExport()) RaiseRefError(eNotFound, {name});
  return c;
}

void GetFunctions(const pugi::xml_node&, pugi::xml_node& result, std::string&, int, std::string&) {
  auto functions = RegisteredXMLFunctions();
  std::erase_if(functions, [](const auto& f) { return (f.second & xfHidden) != 0; });
  std::stable_sort(functions.begin(), functions.end(),
                   [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
  for (const auto& [name, flags] : functions) {
    pugi::xml_node query = result.append_child("Query");
    query.append_attribute("name") = name.c_str();
    if ((flags & xfDeprecated) != 0) query.append_attribute("deprecated") = "1";
  }
}

void GetRefList(const pugi::xml_node&, pugi::xml_node& result, std::string&, int, std::string&) {
  pugi::xml_node list = result.append_child("VQ7RefList");
  int count = 0;
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    if (!c->GetXMLExport()) continue;
    pugi::xml_node ref = list.append_child("VQ7Reference");
    ref.append_attribute("RefName") = c->GetNameText().c_str();
    ref.append_attribute("Count") = c->GetCount();
    ref.append_attribute("DataVersion") = static_cast<unsigned long long>(c->GetVersionValue());
    ++count;
  }
  list.append_attribute("Count") = count;
}

void GetRefDataCommand(const pugi::xml_node& command, pugi::xml_node& result, std::string&, int, std::string&) {
  RequiredParameter(command, "RefName");
  GetRefData(command, result);
}

TReferentItem* FindItemByGUID(TReferentCollection* c, const std::string& guid) {
  for (int32_t i = 0; i < c->GetCount(); ++i) {
    TReferentItem* item = c->Item(i);
    if (item != nullptr && SameText(item->GetGUIDString(), guid)) return item;
  }
  return nullptr;
}

void ItemBlob(const pugi::xml_node& command, pugi::xml_node& result, bool base64Default) {
  const std::string name = RequiredParameter(command, "RefName");
  TReferentCollection* c = OfferedCollection(name);
  const pugi::xml_attribute guid = command.attribute("RefItemGUID");
  TReferentItem* item = nullptr;
  if (!guid || command.attribute("RefItemIdent")) {
    const std::string identText = RequiredParameter(command, "RefItemIdent");
    item = FindItem(c, StrToInt(identText), true);
  } else {
    item = FindItemByGUID(c, guid.value());
    if (item == nullptr) throw XMLException("No item with GUID " + std::string(guid.value()) + " in " + name);
  }
  std::string blobName;
  if (const pugi::xml_attribute a = command.attribute("RefBlobName"))
    blobName = a.value();
  else if (c->GetBlobFieldCount() > 0)
    blobName = c->GetBlobFields()->Get(0);
  if (blobName.empty()) return;
  bool known = false;
  for (int i = 0; i < c->GetBlobFieldCount(); ++i) known = known || SameText(c->GetBlobFields()->Get(i), blobName);
  if (!known) {
    std::string caption = item->GetClassCaption();
    if (caption.empty()) caption = item->ClassName();
    throw XMLException("There is no Blob field with name " + blobName + " in collection " + caption);
  }
  std::string data = item->GetBlobString(blobName);
  TaskYield();
  const std::string kind = UpperCase(command.attribute("GraphType").value());
  if (BoolParameter(command, "UnpackedBlob", !kind.empty())) {
    std::string unpacked;
    const int unpackResult = LZWDecompressBytes(data, unpacked, kMaxUnpackedBlobSize);
    if (unpackResult == kLZWTooLarge)
      throw EXMLCommonError("Blob " + blobName + " unpacks to more than " + std::to_string(kMaxUnpackedBlobSize) +
                            " bytes");
    if (unpackResult != kLZWOk) throw EXMLCommonError("Blob " + blobName + " cannot be unpacked");
    data = std::move(unpacked);
    TaskYield();
  }
  if (!kind.empty() && kind != "BMP") {
    if (kind != "PNG") AssertFailed("Only graphic type PNG supported", __FILE__, __LINE__);
    std::string png;
    BitmapStringToPng(data, png);
    data = std::move(png);
  }
  if (!BoolParameter(command, "EncodeBase64", base64Default)) {
    result.append_child(pugi::node_pcdata).set_value(data.c_str());
  } else if (!data.empty()) {
    result.text().set(Base64Lines68(data).c_str());
  }
}

void GetItemBlob(const pugi::xml_node& command, pugi::xml_node& result, std::string&, int, std::string&) {
  ItemBlob(command, result, true);
}

void GetRefItemBlob(const pugi::xml_node& command, pugi::xml_node& result, std::string&, int, std::string&) {
  ItemBlob(command, result, false);
}

}  // namespace

std::string Base64Lines68(const std::string& bytes) {
  std::string flat = Base64Lines(bytes);
  std::erase(flat, '\r');
  std::erase(flat, '\n');
  std::string out;
  out.reserve(flat.size() + flat.size() / kBlobLineLength * 2);
  for (std::size_t at = 0; at < flat.size(); at += kBlobLineLength) {
    out.append(flat, at, kBlobLineLength);
    if (at + kBlobLineLength < flat.size() || flat.size() - at == kBlobLineLength) out += "\r\n";
  }
  return out;
}

void RegisterXMLReadingCommands() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterXMLFunction("GetFunctions", GetFunctions, 0);
    RegisterXMLFunction("GetRefList", GetRefList, 0);
    RegisterXMLFunction("GetRefData", GetRefDataCommand, 0);
    RegisterXMLFunction("GetRefItemBlob", GetRefItemBlob, 0);
    RegisterXMLFunction("GetItemBlob", GetItemBlob, 0);
  });
}

}  // namespace vq
