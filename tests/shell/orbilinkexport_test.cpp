// "Export Orbilink Data": the writing rules on trees of any shape (an item
// reached twice is written once, an item without a code hides what is below
// it, inactive items stay out), the windows-1251 bytes, and the file made
// from the demo chain that vq7refserv serves on loopback.
#include "shell/exchange/orbilinkexport.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <regex>
#include <sstream>

#include "domain/halls/operations.h"
#include "domain/olap/extbases.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "inspector/base/propreg.h"
#include "inspector/settings/settingsform.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::shelltest {
namespace {

// The loaded items of class T but a classifier's root (ident 0), in their collection's order.
template <class T>
std::vector<T*> RefItemsOfClass() {
  std::vector<T*> list;
  TReferentCollection* c = FindCollectionForItemClass(T::StaticClass());
  for (int32_t i = 0; c && i < c->GetCount(); ++i)
    if (auto* item = ObjectAs<T>(static_cast<TObject*>(c->Item(i))); item && item->GetIdent() != 0)
      list.push_back(item);
  return list;
}

// "name code group" of every written item below the root, depth by indent.
std::string Outline(const pugi::xml_document& doc) {
  std::string out;
  std::function<void(pugi::xml_node, int)> walk = [&](pugi::xml_node node, int depth) {
    for (pugi::xml_node r : node.children("Right")) {
      out += std::string(size_t(depth) * 2, ' ') + r.attribute("Right_Name").value() + " " +
             r.attribute("Security_Code").value() + " " + r.attribute("Is_Group").value() + " " +
             r.attribute("User_Editable").value() + "\n";
      walk(r, depth + 1);
    }
  };
  walk(doc.child("XML").child("User_Rights"), 0);
  return out;
}

TEST(OrbilinkExport, EachItemOnceAndNothingBelowAnItemWithoutCode) {
  TOrbilinkNode shared{"Shared", "Gemeinsam", "VQ7CashUserRights_0007", false, true, {}};
  TOrbilinkNode first{"First", "Erste", "VQ7UserRightGroup_0001", true, true, {&shared}};
  TOrbilinkNode second{"Second", "Zweite", "VQ7UserRightGroup_0002", true, true, {&shared}};
  TOrbilinkNode hidden{"Hidden op", "x", "VQ7CashOperations_0003", false, true, {}};
  TOrbilinkNode uncoded{"No right", "x", "", true, true, {&hidden}};
  TOrbilinkNode sleeping{"Inactive", "x", "VQ7CashOperations_0004", false, false, {}};
  TOrbilinkNode op{"Void", "Storno", "VQ7CashOperations_0012", false, true, {}};
  TOrbilinkNode ops{"Cash", "Kasse", "VQ7OperationGroup_0005", true, true, {&op, &op, &sleeping}};
  const std::vector<TOrbilinkGroup> groups = {
      {"Rights", "VQ7UserRightGroupData", {&first, &second, &shared}},
      {"Operations", "VQ7OperationGroupData", {&uncoded, &ops, &hidden}},
  };
  pugi::xml_document doc;
  BuildOrbilinkDocument(doc, groups, false);
  EXPECT_EQ(Outline(doc),
            "Rights VQ7UserRightGroupData 1 0\n"
            "  First VQ7UserRightGroup_0001 1 0\n"
            "    Shared VQ7CashUserRights_0007 0 0\n"
            "  Second VQ7UserRightGroup_0002 1 0\n"
            "Operations VQ7OperationGroupData 1 0\n"
            "  Cash VQ7OperationGroup_0005 1 0\n"
            "    Void VQ7CashOperations_0012 0 0\n"
            "  Hidden op VQ7CashOperations_0003 0 0\n");
  BuildOrbilinkDocument(doc, groups, true);
  EXPECT_NE(Outline(doc).find("    Gemeinsam VQ7CashUserRights_0007"), std::string::npos) << Outline(doc);
  EXPECT_NE(Outline(doc).find("    Storno VQ7CashOperations_0012"), std::string::npos) << Outline(doc);
}

TEST(OrbilinkExport, TheFileIsWindows1251WithReferencesForTheRest) {
  const struct {
    std::string utf8, bytes;
  } cases[] = {
      {"Plain & <ascii>", "Plain & <ascii>"},
      {"Пароль", "\xCF\xE0\xF0\xEE\xEB\xFC"},
      {"ёЁ №€", "\xB8\xA8 \xB9\x88"},
      {"Café 漢", "Caf&#233; &#28450;"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToWindows1251(c.utf8), c.bytes) << c.utf8;
  TOrbilinkNode right{"Скидка \"10%\"", "", "VQ7CashUserRights_0001", false, true, {}};
  pugi::xml_document doc;
  BuildOrbilinkDocument(doc, {{"Права", "VQ7UserRightGroupData", {&right}}}, false);
  const std::string bytes = OrbilinkFileBytes(doc);
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<XML>", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("Right_Name=\"\xCF\xF0\xE0\xE2\xE0\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("Right_Name=\"\xD1\xEA\xE8\xE4\xEA\xE0 &quot;10%&quot;\""), std::string::npos) << bytes;
}

TEST(OrbilinkExport, CodesByClassAndNumber) {
  TVQ7Operation op(5);
  op.FRight = 23;
  TVQ7Operation free(6);
  TPrivilege privilege(83);
  TPrivilegeGroup group(2);
  TVQ7OperationClass cls(0);
  EXPECT_EQ(OrbilinkSecurityCode(&op), "VQ7CashOperations_0023");
  EXPECT_EQ(OrbilinkSecurityCode(&free), "") << "an operation without a right number";
  EXPECT_EQ(OrbilinkSecurityCode(&privilege), "VQ7MngrPrivileges_0083");
  EXPECT_EQ(OrbilinkSecurityCode(&group), "VQ7PrivilegeGroup_0002");
  EXPECT_EQ(OrbilinkSecurityCode(&cls), "");
  EXPECT_EQ(OrbilinkSecurityCode(nullptr), "");
}

// The manager logged in on the demo chain with every collection loaded.
class OrbilinkExportOfTheChain : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override { chain_.Stop(); }
  test::TTempFolder temp_{"vqorbilink"};
  test::TDemoLogin chain_{"MANO"};
};

TEST_F(OrbilinkExportOfTheChain, TheFileListsTheChainsCodesOnceEachUnderTheFiveGroups) {
  TOrbilinkExportSettings settings;
  settings.FOLExportFileName = temp_.File("orbilink.xml");
  {
    RegisterStandardPropertyEditors();
    TSettingsFormModel model(settings, temp_.File("user.ini"), test::CurrentProgramDialogs());
    TfmSettingsForm form(model);
    EXPECT_EQ(form.windowTitle().toStdString(), "Orbilink Export Settings");
    EXPECT_TRUE(form.OkButton()->isEnabled());
    form.resize(420, 200);
    form.show();
    EXPECT_TRUE(uitest::SaveScreenshot(form, "TOrbilinkExportSettings"));
    EXPECT_TRUE(model.Ok()) << model.LastError;
  }
  std::ifstream in(settings.FOLExportFileName, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\"?>", 0), 0u);
  pugi::xml_document doc;
  // Every byte the chain's names need is ASCII or a character reference here,
  // or a windows-1251 letter that latin-1 reads as some other letter.
  ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_latin1));
  std::vector<std::string> groups;
  for (pugi::xml_node g : doc.child("XML").child("User_Rights").children("Right"))
    groups.push_back(std::string(g.attribute("Right_Name").value()) + " " + g.attribute("Security_Code").value());
  EXPECT_EQ(groups,
            (std::vector<std::string>{"Rights VQ7UserRightGroupData", "Operations VQ7OperationGroupData",
                                      "Privileges VQ7PrivilegeGroupData", "Object Privileges VQ7RefItemsRightsData",
                                      "Reports Servers VQ7ReportsServersData"}));
  // Codes: well formed, each once, one per item the file lists.
  std::map<std::string, int> seen;
  const std::regex code(
      "(VQ7CashOperations|VQ7CashUserRights|VQ7RefItemsRights|VQ7MngrPrivileges|"
      "VQ7ReportsServers|VQ7OperationGroup|VQ7UserRightGroup|VQ7PrivilegeGroup)_\\d{4,}");
  for (pugi::xpath_node n : doc.select_nodes("/XML/User_Rights/Right//Right")) {
    const std::string c = n.node().attribute("Security_Code").value();
    EXPECT_TRUE(std::regex_match(c, code)) << c;
    ++seen[c];
  }
  for (const auto& [c, count] : seen) EXPECT_EQ(count, 1) << c;
  // The chain's report server, by its ident.
  for (TVQReportServer* server : RefItemsOfClass<TVQReportServer>()) {
    char expected[40];
    std::snprintf(expected, sizeof expected, "VQ7ReportsServers_%.4d", server->GetIdent());
    EXPECT_EQ(seen.count(expected), 1u) << expected;
    const pugi::xpath_node written = doc.select_node(
        (std::string("/XML/User_Rights/Right[@Security_Code='VQ7ReportsServersData']/Right[@Security_Code='") +
         expected + "']")
            .c_str());
    ASSERT_TRUE(written) << bytes;
    EXPECT_EQ(std::string(written.node().attribute("Right_Name").value()), server->GetName());
  }
  // Every privilege is listed under its group; an operation without a right
  // number has no code and is left out.
  for (TPrivilege* privilege : RefItemsOfClass<TPrivilege>()) {
    EXPECT_EQ(seen.count(OrbilinkSecurityCode(privilege)), 1u) << privilege->GetName();
  }
  for (TVQ7Operation* operation : RefItemsOfClass<TVQ7Operation>())
    if (operation->FRight == 0) {
      EXPECT_EQ(OrbilinkSecurityCode(operation), "");
    }
  EXPECT_LE(seen.size(), RefItemsOfClass<TVQReportServer>().size() + RefItemsOfClass<TPrivilege>().size() +
                             RefItemsOfClass<TRight>().size() + RefItemsOfClass<TRightGroup>().size() +
                             RefItemsOfClass<TVQ7Operation>().size() + RefItemsOfClass<TVQ7OperationClass>().size() +
                             RefItemsOfClass<TPrivilegeGroup>().size() +
                             RefItemsOfClass<Tvq7AccessObjectRight>().size())
      << bytes;
}

}  // namespace
}  // namespace vq::shelltest
