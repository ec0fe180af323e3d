// "Export Orbilink Data": the rights, operations, privileges, object rights
// and report servers written as the security-code list the Orbilink
// connection service reads, in windows-1251. The tree is built from the
// collections first (TOrbilinkNode), then written, so the writing rules are
// tested on trees of any shape. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/values/vqclass.h"
#include "inspector/settings/settingsitem.h"

namespace pugi {
class xml_document;
}

namespace vq {

class TReferentItem;

// "%s_%.4d" of the prefix of the item's class and its number (an operation's
// right number, the ident for the others); "" for a number 0 or another class.
std::string OrbilinkSecurityCode(TReferentItem* item);

// One item of the list: the same node may hang under several groups.
struct TOrbilinkNode {
  std::string Name, AltName, Code;
  bool IsGroup = false;
  bool Active = true;  // the item and every classifier parent of it
  std::vector<const TOrbilinkNode*> Children;
};
struct TOrbilinkGroup {
  std::string Caption, Code;
  std::vector<const TOrbilinkNode*> Items;  // the top-level items
};

// The document: every node written once, the first time it is reached; a
// node without a code is left out with everything below it.
void BuildOrbilinkDocument(pugi::xml_document& doc, const std::vector<TOrbilinkGroup>& groups, bool alternateNames);
// The document's bytes in windows-1251 with its declaration; characters the
// code page lacks become character references.
std::string OrbilinkFileBytes(const pugi::xml_document& doc);
// UTF-8 to windows-1251, the others as "&#N;".
std::string ToWindows1251(const std::string& utf8);

// The five groups over the loaded collections; the nodes live in storage.
std::vector<TOrbilinkGroup> CollectOrbilinkGroups(std::vector<std::unique_ptr<TOrbilinkNode>>& storage);

// "Orbilink Export Settings": the output file and whether the alternative
// names are written; "Okay" writes the file.
class TOrbilinkExportSettings : public TSettingsItem {
  VQ_OBJECT(TOrbilinkExportSettings, TSettingsItem)

 public:
  TOrbilinkExportSettings();
  std::string GetDictionaryPrefix() override { return "configOrbilinkExport"; }
  bool CanApply() override { return true; }
  void Export();

  std::string FOLExportFileName;
  bool FOLAlternateNames = false;
};

}  // namespace vq
