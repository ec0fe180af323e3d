#include "shell/exchange/orbilinkexport.h"

#include <iconv.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/halls/operations.h"
#include "domain/model/basetypes.h"
#include "domain/olap/extbases.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_BEGIN_CLASS(TOrbilinkExportSettings)
VQ_PROP(OLExportFileName, &Self::FOLExportFileName, &Self::FOLExportFileName);
VQ_PROP(OLAlternateNames, &Self::FOLAlternateNames, &Self::FOLAlternateNames);
VQ_END_CLASS

namespace {

struct TCodePrefix {
  TClass (*cls)();
  const char* prefix;
  bool byRight;  // the operation's right number, else the ident
};

const TCodePrefix kPrefixes[] = {
    {&TVQ7Operation::StaticClass, "VQ7CashOperations", true},
    {&TRight::StaticClass, "VQ7CashUserRights", false},
    {&Tvq7AccessObjectRight::StaticClass, "VQ7RefItemsRights", false},
    {&TPrivilege::StaticClass, "VQ7MngrPrivileges", false},
    {&TVQReportServer::StaticClass, "VQ7ReportsServers", false},
    {&TVQ7OperationClass::StaticClass, "VQ7OperationGroup", false},
    {&TRightGroup::StaticClass, "VQ7UserRightGroup", false},
    {&TPrivilegeGroup::StaticClass, "VQ7PrivilegeGroup", false},
};

void WriteNode(pugi::xml_node parent, const TOrbilinkNode& node, bool alternateNames,
               std::set<const TOrbilinkNode*>& written) {
  if (!node.Active || written.count(&node) > 0 || node.Code.empty()) return;
  written.insert(&node);
  pugi::xml_node element = parent.append_child("Right");
  element.append_attribute("Right_Name") = (alternateNames ? node.AltName : node.Name).c_str();
  element.append_attribute("Security_Code") = node.Code.c_str();
  element.append_attribute("User_Editable") = "0";
  element.append_attribute("Is_Group") = node.IsGroup ? "1" : "0";
  if (node.IsGroup)
    for (const TOrbilinkNode* child : node.Children) WriteNode(element, *child, alternateNames, written);
}

bool StatusActive(TReferentItem* item) {
  const TPropInfo* status = item->ClassType()->FindProperty("Status");
  return status == nullptr || GetOrdProp(item, status) == rsActive;
}

}  // namespace

std::string OrbilinkSecurityCode(TReferentItem* item) {
  if (item == nullptr) return {};
  for (const TCodePrefix& p : kPrefixes) {
    if (item->ClassType() != p.cls()) continue;
    int32_t number = item->GetIdent();
    if (p.byRight) number = static_cast<TVQ7Operation*>(item)->FRight;
    if (number == 0) return {};
    return Format("%s_%.4d", {TVarRec(p.prefix), TVarRec(number)});
  }
  return {};
}

void BuildOrbilinkDocument(pugi::xml_document& doc, const std::vector<TOrbilinkGroup>& groups, bool alternateNames) {
  doc.reset();
  pugi::xml_node rights = doc.append_child("XML").append_child("User_Rights");
  std::set<const TOrbilinkNode*> written;
  for (const TOrbilinkGroup& group : groups) {
    pugi::xml_node element = rights.append_child("Right");
    element.append_attribute("Right_Name") = group.Caption.c_str();
    element.append_attribute("Security_Code") = group.Code.c_str();
    element.append_attribute("User_Editable") = "0";
    element.append_attribute("Is_Group") = "1";
    for (const TOrbilinkNode* node : group.Items) WriteNode(element, *node, alternateNames, written);
  }
}

std::string ToWindows1251(const std::string& utf8) {
  // The code page's upper half, learned from the system's converter once.
  static const std::map<char32_t, char> upper = [] {
    std::map<char32_t, char> table;
    iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw Exception("windows-1251 is not available");
    for (int b = 0x80; b <= 0xFF; ++b) {
      char in = static_cast<char>(b), out[4];
      char* inp = &in;
      char* outp = out;
      size_t inLeft = 1, outLeft = 4;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || outLeft != 0) continue;
      const char32_t cp =
          char32_t(static_cast<unsigned char>(out[0])) | char32_t(static_cast<unsigned char>(out[1])) << 8 |
          char32_t(static_cast<unsigned char>(out[2])) << 16 | char32_t(static_cast<unsigned char>(out[3])) << 24;
      table.emplace(cp, in);
    }
    iconv_close(cd);
    return table;
  }();
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t cp = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : length == 2 ? c & 0x1F : 0xFFFD;
    for (int k = 1; k < length && i + size_t(k) < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
    i += size_t(length);
    const auto it = upper.find(cp);
    out += it != upper.end() ? std::string(1, it->second) : "&#" + std::to_string(uint32_t(cp)) + ";";
  }
  return out;
}

std::string OrbilinkFileBytes(const pugi::xml_document& doc) {
  std::ostringstream text;
  doc.save(text, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + ToWindows1251(text.str());
}

std::vector<TOrbilinkGroup> CollectOrbilinkGroups(std::vector<std::unique_ptr<TOrbilinkNode>>& storage) {
  const struct {
    const char* caption;
    const char* code;
    TClass (*cls)();
  } kGroups[] = {
      {"Rights", "VQ7UserRightGroupData", &TRightGroup::StaticClass},
      {"Operations", "VQ7OperationGroupData", &TVQ7OperationClass::StaticClass},
      {"Privileges", "VQ7PrivilegeGroupData", &TPrivilegeGroup::StaticClass},
      {"Object Privileges", "VQ7RefItemsRightsData", &Tvq7AccessObjectRight::StaticClass},
      {"Reports Servers", "VQ7ReportsServersData", &TVQReportServer::StaticClass},
  };
  // Every collection involved is read whole: wait for the loads still running.
  for (const TCodePrefix& p : kPrefixes)
    if (TReferentCollection* c = FindCollectionForItemClass(p.cls()))
      FindCollectionByName(c->GetNameText(), true, true);
  std::map<TReferentItem*, TOrbilinkNode*> nodes;
  // The node of an item with the nodes of everything below it.
  std::function<TOrbilinkNode*(TReferentItem*, bool)> nodeOf = [&](TReferentItem* item, bool parentActive) {
    if (auto it = nodes.find(item); it != nodes.end()) return it->second;
    storage.push_back(std::make_unique<TOrbilinkNode>());
    TOrbilinkNode* node = storage.back().get();
    nodes[item] = node;
    node->Name = item->GetName();
    node->AltName = item->GetAltName();
    node->Code = OrbilinkSecurityCode(item);
    node->Active = parentActive && StatusActive(item);
    if (auto* tree = dynamic_cast<IClassifierItem*>(item)) {
      node->IsGroup = true;
      for (int32_t i = 0; i < tree->GetChildCountIntf(); ++i)
        if (TReferentItem* child = tree->GetChildIntf(i)) node->Children.push_back(nodeOf(child, node->Active));
    }
    return node;
  };
  std::vector<TOrbilinkGroup> groups;
  for (const auto& g : kGroups) {
    TOrbilinkGroup group{Translate(g.caption), g.code, {}};
    TReferentCollection* c = FindCollectionForItemClass(g.cls());
    if (c == nullptr)
      AssertFailed("TOrbilinkDataExport.exportItemsType: can`t find collection for item type", "olIntfExportData", 0);
    auto* classifier = dynamic_cast<TClassifier*>(c);
    for (int32_t i = 0; i < c->GetCount(); ++i) {
      TReferentItem* item = c->Item(i);
      if (item == nullptr || item->GetIdent() == 0) continue;
      TClassifierItem* parent = classifier ? classifier->GetParentItem(item) : nullptr;
      if (parent != nullptr && parent->GetIdent() != 0) continue;
      group.Items.push_back(nodeOf(item, true));
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

TOrbilinkExportSettings::TOrbilinkExportSettings() {
  Caption = "Orbilink Export Settings";
  AddAction("Okay", "", [this] { Export(); });
}

void TOrbilinkExportSettings::Export() {
  std::vector<std::unique_ptr<TOrbilinkNode>> storage;
  pugi::xml_document doc;
  BuildOrbilinkDocument(doc, CollectOrbilinkGroups(storage), FOLAlternateNames);
  std::ofstream out(FOLExportFileName, std::ios::binary | std::ios::trunc);
  out << OrbilinkFileBytes(doc);
  if (!out.flush()) throw Exception("Cannot create file \"" + FOLExportFileName + "\"");
}

}  // namespace vq
