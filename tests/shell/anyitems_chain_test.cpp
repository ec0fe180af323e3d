// The any-items editor behind a schema setting's list row, after a real
// login on the demo chain: the row opens the manager's any-items form over
// the listed dishes, a row deleted there and a dish linked there
// come back as the stored list. And the cube values a schema row offers come
// from the reference server, which names what it cannot serve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/menu/menuitems.h"
#include "domain/meta/classinfos.h"
#include "domain/periphery/scripts.h"
#include "domain/staff/access.h"
#include "inspector/base/objinspector.h"
#include "inspector/xsd/xsdcube.h"
#include "inspector/xsd/xsdlinks.h"
#include "inspector/xsd/xsdsettings.h"
#include "refedit/forms/anyitems.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "shell/hooks/schemaanswers.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/editordialogs.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class AnyItemsChain : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override { chain_.Stop(); }
  TDemoLogin chain_{"MANA"};
};

TEST_F(AnyItemsChain, AListRowOfASchemaSettingIsEditedInTheAnyItemsForm) {
  TReferentItem* info = FindItemByRefNo(kClassInfosRefNo, kMenuItemsRefNo * 256 + 1, false);
  ASSERT_NE(info, nullptr) << "the demo describes its dishes";
  // The demo's descriptions carry no GUID; the station's copy gets the one
  // the schema names, as a load of real data gives it.
  std::string infoGUID = info->GetGUIDStringIfStored();
  if (infoGUID.empty()) {
    infoGUID = "{5E1D2C3B-4A59-4687-9A0B-C1D2E3F40516}";
    info->SetFlag(TReferentItem::rfLoading, true);
    info->SetGUIDString(infoGUID);
    info->SetFlag(TReferentItem::rfLoading, false);
  }
  std::vector<TReferentItem*> dishes;
  TReferentCollection* all = CollectionByRefNo(kMenuItemsRefNo);
  for (int i = 0; i < all->GetCount() && dishes.size() < 3; ++i)
    if (auto* d = dynamic_cast<TReferentItem*>(all->Item(i)); d != nullptr && d->GetIdent() != 0 && !IsItemDeleted(d))
      dishes.push_back(d);
  ASSERT_EQ(dishes.size(), 3u) << "the demo chain has dishes to choose";

  const std::string schema =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:vqeditor=\"urn:vq:editor\">"
      "<xs:element name=\"S\"><xs:complexType><xs:all><xs:element name=\"G\"><xs:complexType><xs:all>"
      "<xs:element name=\"Served\" type=\"xs:string\" vqeditor:type=\"vqListBySIFR\" vqeditor:linkitemtype=\"" +
      infoGUID + "\"/></xs:all></xs:complexType></xs:element></xs:all></xs:complexType></xs:element></xs:schema>";
  TSettingsItemXML item;
  item.SetArgs({schema, "", "served"});
  const auto sifrs = [](std::initializer_list<TReferentItem*> items) {
    std::string text = "<itemsLst>";
    for (TReferentItem* r : items) text += "<itemSIFR>" + std::to_string(r->GetIdent()) + "</itemSIFR>";
    return text + "</itemsLst>";
  };
  item.SetParameterValue(item.IndexOfParameter("Served"), sifrs({dishes[0], dishes[1]}));
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&item);
  TvqInspectorRow* row = inspector.FindRow("Served");
  ASSERT_NE(row, nullptr);
  ASSERT_STREQ(row->Editor->EditorClassName(), "TXSDvqListBySIFREditor");

  // The form the start-up installed: the listed dishes are its rows; the
  // first is deleted with the window's own command and a third linked.
  std::vector<TReferentItem*> shown;
  std::string caption;
  TScriptedContext context;
  context.Dialogs.OnModal(&ShowAnyItemsModal, [&](TfmRefAnyItems& form) {
    caption = form.Caption();
    for (const TListRow& r : form.Rows().Rows()) shown.push_back(r.first);
    EXPECT_TRUE(form.Transfer().DeleteItems({dishes[0]}));
    form.Links().AddLink(dishes[2]);
    return true;
  });
  std::vector<std::string> errors;
  context.Dialogs.OnQuestion = [](const std::string&) { return true; };
  TEditorDialogs dialogs(context.Dialogs);
  dialogs.OnError = [&errors](const std::string& message, const std::string&) {
    errors.push_back(message);
    return false;
  };
  inspector.ButtonClick(row, 0);
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_EQ(caption, "Extended property 'Served' types list");
  EXPECT_EQ(shown, (std::vector<TReferentItem*>{dishes[0], dishes[1]}));
  EXPECT_EQ(item.GetParameterValue(item.IndexOfParameter("Served")), sifrs({dishes[1], dishes[2]}));
  row->ValueLoaded = false;
  inspector.LoadValue(row);
  EXPECT_EQ(row->Value, "[2 items]");

  // Cancelled: the list stays.
  context.Dialogs.OnModal(&ShowAnyItemsModal, [&](TfmRefAnyItems& form) {
    form.Links().AddLink(dishes[0]);
    return false;
  });
  inspector.ButtonClick(row, 0);
  EXPECT_EQ(item.GetParameterValue(item.IndexOfParameter("Served")), sifrs({dishes[1], dishes[2]}));
}

TEST_F(AnyItemsChain, CubeValuesTheServerCannotServeAreRefusedNamingTheCube) {
  EXPECT_TRUE(LoadCubeValuesHook.IsSet()) << "set at start-up";
  try {
    LoadCubeValuesHook(4711, "CBConf={00000000-0000-0000-0000-000000000000};");
    ADD_FAILURE() << "the demo server keeps no cube data";
  } catch (const EXSDvqLinkToSomeItemExceptions& e) {
    const std::string text = e.Message();
    EXPECT_EQ(text.rfind("TXSDvqLinkToCubeItemEditor.GetListFields RPCExecVarRec, Cube: 4711", 0), 0u) << text;
    EXPECT_NE(text.find('\n'), std::string::npos) << "the server's own reason follows: " << text;
  }
}

}  // namespace
}  // namespace vq::test
