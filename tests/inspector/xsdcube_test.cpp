// Cube values a schema names: the LinkConfig GUID (nothing else reaches the
// server's connection text), rows grouped by ID into the offered texts with
// their RID, the stored RID shown without ever being written by the showing.
#include <gtest/gtest.h>

#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/xsd/xsdcube.h"
#include "inspector/xsd/xsdeditors.h"
#include "inspector/xsd/xsdsettings.h"
#include "rtl/scopeguard.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

std::string CubeSchema() {
  return "<xs:schema><xs:element name=\"xmlConfig\"><xs:complexType><xs:all>"
         "<xs:element name=\"IngredientConfig\"><xs:complexType><xs:all>"
         "<xs:element name=\"LinkConfig\" type=\"xs:string\"/>"
         "<xs:element name=\"Dish\" type=\"xs:string\" vqeditor:type=\"vqLinkToCube\" "
         "vqeditor:fieldfilter=\"FieldName\" vqeditor:fieldname=\"Name,Unit\" vqeditor:valueformat=\"%s (%S)\"/>"
         "</xs:all></xs:complexType></xs:element></xs:all></xs:complexType></xs:element></xs:schema>";
}

std::string CubeValues(const std::string& link, const std::string& dish) {
  return "<xmlConfig><IngredientConfig><LinkConfig>" + link + "</LinkConfig><Dish>" + dish +
         "</Dish></IngredientConfig></xmlConfig>";
}

TCubeValuesTable CubeTable() {
  TCubeValuesTable t;
  t.FieldNames = {"DIR", "ID", "FieldName", "FieldType", "VALUE"};
  auto row = [&](const char* id, const char* name, const char* value) {
    t.Rows.push_back({{"DIR", "0"}, {"ID", id}, {"FIELDNAME", name}, {"FIELDTYPE", "S"}, {"VALUE", value}});
  };
  row("1", "RID", "r-1");
  row("1", "Name", "Flour");
  row("1", "Unit", "kg");
  row("2", "RID", "r-2");
  row("2", "Other", "ignored");  // no accepted row: not offered
  row("3", "Name", "Salt");      // no RID of its own: the last one read
  row("3", "Unit", "g");
  return t;
}

TEST(XsdCube, GUIDTexts) {
  for (const char* good : {"{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0"})
    EXPECT_TRUE(IsGUIDText(good)) << good;
  for (const char* bad : {"", "x;Server=evil", "{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F}",
                          "0F1E2D3C4B5A49688776A5B4C3D2E1F0", "{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1FG}"})
    EXPECT_FALSE(IsGUIDText(bad)) << bad;
}

class XsdCubeRows : public ::testing::Test {
 protected:
  XsdCubeRows() { RegisterStandardPropertyEditors(); }
  ~XsdCubeRows() override { LoadCubeValuesHook.Reset(); }
  TXSDvqLinkToCubeItemEditor* Editor(TSettingsItemXML& item, TvqInspectorModel& inspector) {
    inspector.SetInspectedObject(&item);
    TvqInspectorRow* row = inspector.FindRow("Dish");
    EXPECT_NE(row, nullptr);
    auto* editor = row ? dynamic_cast<TXSDvqLinkToCubeItemEditor*>(row->Editor) : nullptr;
    EXPECT_NE(editor, nullptr);
    return editor;
  }
};

TEST_F(XsdCubeRows, GroupsBecomeOfferedTextsWithTheirRID) {
  std::string connection;
  LoadCubeValuesHook.Set([&](int32_t cube, const std::string& c) {
    EXPECT_EQ(cube, 7);
    connection = c;
    return CubeTable();
  });
  TSettingsItemXML item;
  item.SetArgs({CubeSchema(), CubeValues("{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}", "r-9"), "cube"});
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  TXSDvqLinkToCubeItemEditor* editor = Editor(item, inspector);
  ASSERT_NE(editor, nullptr);
  editor->PrepareCubeEditor();
  editor->CubeIdent = 7;  // the cube is found by its GUID in collection 124
  std::vector<std::string> texts;
  editor->GetValues([&](const std::string& t, TObject*) { texts.push_back(t); });
  EXPECT_EQ(connection, "CBConf={0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0};");
  EXPECT_EQ(texts, (std::vector<std::string>{"Flour (kg)", "Salt (g)"}));
  EXPECT_EQ(editor->Offered()[1].RID, "r-2");
  // An RID the list lacks shows as it is and stays stored.
  EXPECT_EQ(editor->Value(), "r-9");
  EXPECT_EQ(item.GetParameterValue(item.IndexOfParameter("Dish")), "r-9");
  editor->SetValue("flour (KG)");
  EXPECT_EQ(item.GetParameterValue(item.IndexOfParameter("Dish")), "r-1");
  EXPECT_EQ(editor->Value(), "Flour (kg)");
  editor->SetValue("Pepper");
  EXPECT_EQ(item.GetParameterValue(item.IndexOfParameter("Dish")), "");
}

TEST_F(XsdCubeRows, ALinkConfigThatIsNoGUIDLoadsNothing) {
  int calls = 0;
  LoadCubeValuesHook.Set([&](int32_t, const std::string&) { return ++calls, CubeTable(); });
  TSettingsItemXML item;
  item.SetArgs({CubeSchema(), CubeValues("x;Server=evil", "r-1"), "cube"});
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  TXSDvqLinkToCubeItemEditor* editor = Editor(item, inspector);
  ASSERT_NE(editor, nullptr);
  editor->PrepareCubeEditor();
  editor->CubeIdent = 7;
  EXPECT_TRUE(editor->LinkConfig.empty());
  EXPECT_TRUE(editor->Offered().empty());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(editor->Value(), "r-1");
}

TEST_F(XsdCubeRows, WithoutTheCubeTablesOrTheirFieldsNothingIsOffered) {
  test::TScriptedContext context;
  TSettingsItemXML item;
  item.SetArgs({CubeSchema(), CubeValues("{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}", ""), "cube"});
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  TXSDvqLinkToCubeItemEditor* editor = Editor(item, inspector);
  ASSERT_NE(editor, nullptr);
  editor->PrepareCubeEditor();
  editor->CubeIdent = 7;
  try {
    editor->LoadCubeValues();
    ADD_FAILURE() << "the default loaded a cube";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("not available yet"), std::string::npos) << e.Message();
  }
  std::string shown;
  context.Dialogs.OnMessage = [&](TMessageKind, const std::string& text) { shown = text; };
  LoadCubeValuesHook.Set([](int32_t, const std::string&) {
    TCubeValuesTable t = CubeTable();
    t.FieldNames = {"ID", "VALUE"};
    return t;
  });
  editor->LoadCubeValues();
  EXPECT_TRUE(editor->Offered().empty());
  EXPECT_EQ(shown, "The list of fields does not match the structure, current structure is: \nID\nVALUE");
  LoadCubeValuesHook.Set([](int32_t, const std::string&) { return TCubeValuesTable{}; });
  editor->LoadCubeValues();
  EXPECT_EQ(shown,
            "The database is empty, there are no fields. There may be errors in connection CB or usage settings.");
}

}  // namespace
}  // namespace vq::test
