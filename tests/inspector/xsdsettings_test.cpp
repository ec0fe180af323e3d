// Schema-described settings items: the parameters and their types, the
// captions and bands from annotations, inheritance votes, required values,
// defaults, loading values, the XML text box with its encodings, and the
// settings dialog showing the item.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <fstream>

#include "core/text/utf8.h"
#include "core/values/stdtypes.h"
#include "inspector/base/objinspector.h"
#include "inspector/editors/textbox.h"
#include "inspector/settings/settingsform.h"
#include "inspector/xsd/xsdeditors.h"
#include "inspector/xsd/xsdsettings.h"
#include "refs/items/custprops.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/typinfo.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

// A parameter element: name, type and extra attributes, with annotations.
std::string SchemaParam(const std::string& name, const std::string& type, const std::string& attrs = "",
                        const std::string& annotations = "") {
  std::string s = "<xs:element name=\"" + name + "\" type=\"" + type + "\" " + attrs;
  if (annotations.empty()) return s + "/>";
  return s + "><xs:annotation>" + annotations + "</xs:annotation></xs:element>";
}

std::string SchemaDoc(const std::string& source, const std::string& text, const std::string& lang = "") {
  return "<xs:documentation source=\"" + source + "\"" + (lang.empty() ? "" : " xml:lang=\"" + lang + "\"") + ">" +
         text + "</xs:documentation>";
}

std::string SchemaGroup(const std::string& name, const std::string& params, const std::string& annotations = "") {
  return "<xs:element name=\"" + name + "\">" +
         (annotations.empty() ? "" : "<xs:annotation>" + annotations + "</xs:annotation>") +
         "<xs:complexType><xs:all>" + params + "</xs:all></xs:complexType></xs:element>";
}

std::string SchemaOf(const std::string& groups, const std::string& types = "") {
  return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">" + types +
         "<xs:element name=\"Settings\"><xs:complexType><xs:all>" + groups +
         "</xs:all></xs:complexType></xs:element></xs:schema>";
}

const std::string kTypes =
    "<xs:simpleType name=\"PortType\"><xs:restriction base=\"xs:integer\">"
    "<xs:minInclusive value=\"1\"/><xs:maxInclusive value=\"65535\"/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name=\"Port2\"><xs:restriction base=\"PortType\"/></xs:simpleType>"
    "<xs:simpleType name=\"ModeType\"><xs:restriction base=\"xs:string\">"
    "<xs:enumeration value=\"b\"><xs:annotation>" +
    SchemaDoc("captiontext", "Beta", "en") +
    "</xs:annotation></xs:enumeration>"
    "<xs:enumeration value=\"a\"><xs:annotation>" +
    SchemaDoc("captiontext", "Alpha", "en") +
    "</xs:annotation></xs:enumeration>"
    "<xs:enumeration value=\"c\"/></xs:restriction></xs:simpleType>"
    "<xs:simpleType name=\"Floor\"><xs:restriction base=\"xs:integer\"><xs:minInclusive value=\"-5\"/>"
    "</xs:restriction></xs:simpleType>"
    "<xs:simpleType name=\"Loop1\"><xs:restriction base=\"Loop2\"/></xs:simpleType>"
    "<xs:simpleType name=\"Loop2\"><xs:restriction base=\"Loop1\"/></xs:simpleType>"
    "<xs:complexType name=\"AddressType\"><xs:all><xs:element name=\"Street\" type=\"xs:string\"/></xs:all>"
    "</xs:complexType>";

// Every type the resolution knows, by name.
const std::string kAllTypes = SchemaOf(
    SchemaGroup("Connection",
                SchemaParam("Host", "xs:string", "default=\"localhost\" nillable=\"false\" block=\"substitution\"") +
                    SchemaParam("Port", "PortType", "default=\"8080\"") + SchemaParam("Port2", "Port2") +
                    SchemaParam("Title", "XS:NORMALIZEDSTRING") +
                    SchemaParam("Enabled", "xs:boolean", "default=\"true\"") +
                    SchemaParam("Rate", "xs:decimal", "default=\"0.1\"")) +
        SchemaGroup("Times",
                    SchemaParam("Start", "xs:date") + SchemaParam("At", "xs:time") + SchemaParam("Mode", "ModeType") +
                        SchemaParam("Mode2", "vq:enum") + SchemaParam("Address", "AddressType") +
                        SchemaParam("Blob", "xs:complexType") + SchemaParam("Link", "xs:anyURI") +
                        SchemaParam("Loop", "Loop1") + SchemaParam("Floor", "Floor") +
                        SchemaParam("Colour", "xs:string", "vqeditor:type=\"vqTestColour\" vqEditor:format=\"hex\"")),
    kTypes);

std::unique_ptr<TSettingsItemXML> MakeItem(const std::string& schema, const std::string& values = "",
                                           const std::string& language = "en") {
  auto item = std::make_unique<TSettingsItemXML>();
  item->AfterConstruction();
  item->SetArgs({schema, values, "Settings of a test", language});
  return item;
}

std::string SettingValue(TSettingsItemXML& item, const std::string& name) {
  return item.GetParameterValue(item.IndexOfParameter(name));
}

TEST(SchemaSettings, ParametersResolveTheirTypesAndGetTheirEditors) {
  RegisterXsdPropertyEditors();
  auto item = MakeItem(kAllTypes);
  const std::pair<const char*, const char*> cases[] = {
      {"Host", "TxsString"},     {"Port", "TxsInteger"}, {"Port2", "TxsInteger"},   {"Title", "TxsNormStr"},
      {"Enabled", "TxsBoolean"}, {"Rate", "TxsDecimal"}, {"Start", "TxsDate"},      {"At", "TxsTime"},
      {"Mode", "TxsEnum"},       {"Mode2", "TxsEnum"},   {"Address", "TxsComplex"}, {"Blob", "TxsComplex"},
      {"Link", "TxsUnknown"},    {"Loop", "TxsUnknown"}, {"Floor", "TxsInteger"},   {"Colour", "TxsString"},
  };
  ASSERT_EQ(item->ParameterCount(), int(std::size(cases)));
  for (const auto& [name, type] : cases) {
    const int index = item->IndexOfParameter(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_EQ(item->ParameterType(index)->Name, type) << name;
  }
  // The inspector lists one row per parameter, with the editor of its type.
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(item.get());
  const std::pair<const char*, const char*> editors[] = {
      {"Host", "TxsStringProperty"},  {"Port", "TxsIntegerProperty"},      {"Title", "TxsNormStringProperty"},
      {"Enabled", "TxsBoolProperty"}, {"Rate", "TxsDecimalProperty"},      {"Start", "TxsDateProperty"},
      {"At", "TxsTimeProperty"},      {"Mode", "TxsEnumerationsProperty"}, {"Link", "TMissingEditorPropertyEditor"},
  };
  for (const auto& [name, editor] : editors) {
    TvqInspectorRow* row = inspector.FindRow(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_STREQ(row->Editor->EditorClassName(), editor) << name;
  }
}

TEST(SchemaSettings, DefaultsFillTheValuesAndLoadedValuesReplaceThem) {
  // The document element's name is not checked; unknown groups and
  // parameters are ignored; a complex value takes the given children.
  auto item = MakeItem(kAllTypes,
                       "<Other><Connection><Host>db1</Host><Nope>1</Nope><!-- note --></Connection>"
                       "<Ghost><Host>x</Host></Ghost>"
                       "<Times><Address><Street>Main 1</Street><!--c--></Address><Start>2024-03-05</Start>"
                       "</Times></Other>");
  EXPECT_EQ(SettingValue(*item, "Host"), "db1");
  EXPECT_EQ(SettingValue(*item, "Port"), "8080");
  EXPECT_EQ(SettingValue(*item, "Enabled"), "true");
  EXPECT_EQ(SettingValue(*item, "Start"), "2024-03-05");
  EXPECT_EQ(SettingValue(*item, "At"), "");
  EXPECT_EQ(SettingValue(*item, "Address"), "<Address><Street>Main 1</Street></Address>");
  // A complex value set as a whole element: its own name is not checked.
  item->SetParameterValue(item->IndexOfParameter("Address"), "<X><Street>Side 2</Street><Zip>9</Zip></X>");
  EXPECT_EQ(SettingValue(*item, "Address"), "<Address><Street>Side 2</Street><Zip>9</Zip></Address>");
  // The saved text loads back into a fresh item as the same values.
  auto again = MakeItem(kAllTypes, item->SaveValuesToText());
  for (int i = 0; i < item->ParameterCount(); ++i)
    EXPECT_EQ(again->GetParameterValue(i), item->GetParameterValue(i)) << item->ParameterName(i);
}

TEST(SchemaSettings, StoredValuesGiveWhatLoadingThemOverTheDefaultsGives) {
  // Values given with the schema must come out as those loaded afterwards
  // over the defaults, whatever their shape: exact, reordered, repeated,
  // with attributes or foreign nodes.
  const std::string schema =
      SchemaOf(SchemaGroup("A", SchemaParam("P1", "xs:string", "default=\"d1\"") + SchemaParam("P2", "xs:integer") +
                                    SchemaParam("Address", "AddressType")) +
                   SchemaGroup("B", SchemaParam("Q1", "xs:string", "default=\"dq\"")) + SchemaGroup("Empty", ""),
               kTypes);
  // Two groups and two parameters of one name: the first of each takes the values.
  const std::string repeated =
      SchemaOf(SchemaGroup("A", SchemaParam("P1", "xs:string", "default=\"d1\"") + SchemaParam("p1", "xs:string")) +
               SchemaGroup("A", SchemaParam("P1", "xs:string", "default=\"d2\"")));
  const std::string exact =
      "<Settings><A><P1>v1</P1><P2>7</P2><Address><Street>Main</Street></Address></A><B><Q1>w</Q1></B>"
      "<Empty/></Settings>";
  struct Case {
    const char* what;
    const std::string& schema;
    std::string values;
  } cases[] = {
      {"the schema's shape", schema, exact},
      {"another document element", schema,
       "<Other><A><P1>v1</P1><P2>7</P2><Address/></A><B><Q1>w</Q1></B><Empty/></Other>"},
      {"empty elements clear defaults", schema, "<Settings><A><P1/><P2/><Address/></A><B><Q1/></B><Empty/></Settings>"},
      {"an attribute on the root", schema, "<Settings x=\"1\"><A><P1>v</P1><P2/><Address/></A><B/><Empty/></Settings>"},
      {"an attribute on a group", schema, "<Settings><A x=\"1\"><P1>v</P1><P2/><Address/></A><B/><Empty/></Settings>"},
      {"an attribute on a value", schema,
       "<Settings><A><P1 x=\"1\">v</P1><P2/><Address/></A><B><Q1/></B><Empty/></Settings>"},
      {"parameters in another order", schema,
       "<Settings><A><P2>7</P2><P1>v1</P1><Address/></A><B><Q1>w</Q1></B><Empty/></Settings>"},
      {"groups in another order", schema,
       "<Settings><B><Q1>w</Q1></B><A><P1>v1</P1><P2>7</P2><Address/></A><Empty/></Settings>"},
      {"a missing parameter", schema, "<Settings><A><P1>v1</P1><Address/></A><B><Q1>w</Q1></B><Empty/></Settings>"},
      {"a missing group", schema, "<Settings><A><P1>v1</P1><P2>7</P2><Address/></A><Empty/></Settings>"},
      {"an unknown parameter", schema,
       "<Settings><A><P1>v1</P1><P2>7</P2><Address/><X>1</X></A><B><Q1>w</Q1></B><Empty/></Settings>"},
      {"an unknown group at the end", schema, exact.substr(0, exact.size() - 11) + "<Z><Q1>z</Q1></Z></Settings>"},
      {"a parameter given twice", schema,
       "<Settings><A><P1>v1</P1><P1>v2</P1><P2>7</P2><Address/></A><B><Q1>w</Q1></B><Empty/></Settings>"},
      {"a group given twice", schema,
       "<Settings><A><P1>v1</P1><P2>7</P2><Address/></A><B><Q1>w</Q1></B><Empty/><B><Q1>again</Q1></B></Settings>"},
      {"a character data section", schema,
       "<Settings><A><P1><![CDATA[c<d]]></P1><P2>7</P2><Address/></A><B><Q1>w</Q1></B><Empty/></Settings>"},
      {"text and a value in a parameter", schema,
       "<Settings><A><P1>a<b>c</b>d</P1><P2>7</P2><Address/></A><B><Q1>w</Q1></B><Empty/></Settings>"},
      {"text in a group", schema,
       "<Settings><A>loose<P1>v1</P1><P2>7</P2><Address/></A><B><Q1>w</Q1></B><Empty/></Settings>"},
      {"a value in the empty group", schema,
       "<Settings><A><P1>v1</P1><P2>7</P2><Address/></A><B><Q1>w</Q1></B><Empty><Q1>e</Q1></Empty></Settings>"},
      {"escapes and a comment", schema,
       "<Settings><A><P1>&lt;&amp;&#65;</P1><!-- c --><P2>7</P2><Address/></A><B><Q1>w</Q1></B><Empty/></Settings>"},
      {"repeated names in the schema's shape", repeated,
       "<Settings><A><P1>x</P1><p1>y</p1></A><A><P1>z</P1></A></Settings>"},
      {"repeated names", repeated, "<Settings><A><P1>z</P1></A></Settings>"},
  };
  for (const Case& c : cases) {
    auto given = MakeItem(c.schema, c.values);
    auto loaded = MakeItem(c.schema);
    loaded->LoadValues(c.values);
    EXPECT_EQ(given->SaveValuesToText(), loaded->SaveValuesToText()) << c.what;
    ASSERT_EQ(given->ParameterCount(), loaded->ParameterCount()) << c.what;
    for (int i = 0; i < given->ParameterCount(); ++i)
      EXPECT_EQ(given->GetParameterValue(i), loaded->GetParameterValue(i)) << c.what << " " << given->ParameterName(i);
    // The values stay the item's own: written, restored and loaded again alike.
    for (TSettingsItemXML* item : {given.get(), loaded.get()}) {
      item->SetParameterValue(0, "set");
      item->RunAction("actionRestoreDefaults");
      item->LoadValues("<S><B><Q1>later</Q1></B></S>");
    }
    EXPECT_EQ(given->SaveValuesToText(), loaded->SaveValuesToText()) << c.what;
  }
  // The first of the shape's values went to the first parameter of its name.
  auto item = MakeItem(repeated, "<Settings><A><P1>x</P1><p1>y</p1></A><A><P1>z</P1></A></Settings>");
  EXPECT_EQ(item->GetParameterValue(0), "z");
  EXPECT_EQ(item->GetParameterValue(2), "d2");
}

TEST(SchemaSettings, ParametersAreFoundByNameWithoutRegardToCaseTheFirstOfANameWinning) {
  // Enough names to fill a look-up table past its first sizes, two of them
  // told apart by case only and one given twice.
  std::string params;
  for (int i = 0; i < 300; ++i) params += SchemaParam("Name" + std::to_string(i), "xs:string");
  params += SchemaParam("mixed", "xs:string") + SchemaParam("MIXED", "xs:integer") + SchemaParam("Name7", "xs:date");
  auto item = MakeItem(SchemaOf(SchemaGroup("G", params)));
  ASSERT_EQ(item->ParameterCount(), 303);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(item->IndexOfParameter("Name" + std::to_string(i)), i);
    EXPECT_EQ(item->IndexOfParameter("NAME" + std::to_string(i)), i);
  }
  const std::pair<const char*, int> cases[] = {
      {"mixed", 300}, {"MIXED", 300}, {"Mixed", 300}, {"name7", 7}, {"Name300", -1}, {"", -1}, {"Name", -1},
  };
  for (const auto& [name, index] : cases) EXPECT_EQ(item->IndexOfParameter(name), index) << name;
  // Each parameter still has its own value, whatever its name shares.
  item->SetParameterValue(301, "5");
  EXPECT_EQ(item->GetParameterValue(300), "");
  EXPECT_EQ(item->GetParameterValue(301), "5");
}

TEST(SchemaSettings, EachItemListsRecordsOfItsOwnParameters) {
  // Items one after another with other names, types or cases at the same
  // places: each lists records of its own parameters, and an item of the
  // same parameters gets the same records again.
  RegisterSettingsItemXMLEnumerator();
  const std::string schemas[] = {
      SchemaOf(SchemaGroup(
          "G", SchemaParam("A", "xs:string", "default=\"a\"") + SchemaParam("B", "xs:integer", "default=\"2\""))),
      SchemaOf(SchemaGroup("G", SchemaParam("A", "xs:integer", "default=\"3\"") +
                                    SchemaParam("C", "xs:string", "default=\"c\"") + SchemaParam("D", "xs:date"))),
      SchemaOf(SchemaGroup("G", SchemaParam("a", "xs:string", "default=\"x\""))),
      SchemaOf(SchemaGroup(
          "G", SchemaParam("A", "xs:string", "default=\"y\"") + SchemaParam("B", "xs:integer", "default=\"4\""))),
  };
  std::vector<std::vector<const TPropInfo*>> lists;
  for (const std::string& schema : schemas) {
    auto item = MakeItem(schema);
    std::vector<const TPropInfo*> props;
    ASSERT_EQ(CustomPropsOfInstance(item.get(), props, 0), item->ParameterCount());
    for (int i = 0; i < item->ParameterCount(); ++i) {
      EXPECT_TRUE(SameText(props[size_t(i)]->Name, item->ParameterName(i))) << props[size_t(i)]->Name;
      EXPECT_EQ(props[size_t(i)]->PropType, item->ParameterType(i)) << item->ParameterName(i);
      EXPECT_EQ(props[size_t(i)]->Index, i);
      EXPECT_EQ(GetStrProp(item.get(), props[size_t(i)]), item->GetParameterValue(i));
    }
    lists.push_back(props);
  }
  EXPECT_EQ(lists[3], lists[0]);
  EXPECT_NE(lists[1][0], lists[0][0]);  // another type at the same place
  EXPECT_EQ(lists[2][0], lists[0][0]);  // one record for names differing in case only
}

TEST(SchemaSettings, OutsideTextsAreCheckedBeforeUse) {
  const std::string schema = SchemaOf(SchemaGroup("G", SchemaParam("P", "xs:string")));
  struct Case {
    const char* what;
    TArrayOfConst args;
  };
  const std::string dtd = "<!DOCTYPE x [<!ENTITY e \"boom\">]><x>&e;</x>";
  const std::string big(kMaxSettingsXmlText + 1, ' ');
  Case cases[] = {
      {"two arguments", {schema, ""}},
      {"a number as the schema", {42, "", "c"}},
      {"a DTD in the schema", {dtd, "", "c"}},
      {"a DTD in the values", {schema, dtd, "c"}},
      {"a schema above the limit", {big, "", "c"}},
      {"values that are not XML", {schema, "<a><b></a>", "c"}},
  };
  for (Case& c : cases) {
    TSettingsItemXML item;
    EXPECT_THROW(item.SetArgs(c.args), Exception) << c.what;
  }
  TSettingsItemXML item;
  try {
    item.SetArgs({42, "", "c"});
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "illegal type for string");
  }
  TSettingsItemXML few;
  EXPECT_THROW(few.SetArgs({schema}), ERangeError);
  // A character and a wide text are strings too.
  TSettingsItemXML wide;
  wide.SetArgs({std::u16string(u"") + Utf8ToWide(schema), "", 'C'});
  EXPECT_EQ(wide.Caption, "C");
  EXPECT_EQ(wide.ParameterCount(), 1);
}

TEST(SchemaSettings, AnnotationsPickTheExactLanguageAndLoseControlCharacters) {
  struct Case {
    const char* language;
    std::string docs;
    const char* line;
  } cases[] = {
      // "EN" is not "en": the first caption is kept.
      {"en", SchemaDoc("captiontext", "Upper", "EN") + SchemaDoc("captiontext", "Other", "de"), "Port=Upper//Port"},
      {"en", SchemaDoc("captiontext", "Upper", "EN") + SchemaDoc("captiontext", "Exact", "en"), "Port=Exact//Port"},
      {"de", SchemaDoc("CaptionText", "First") + SchemaDoc("captiontext", "Deutsch", "de"), "Port=Deutsch//Port"},
      {"fr", SchemaDoc("description", "Help only"), "Port=Port//Help only"},
      {"en", SchemaDoc("captiontext", "Two\r\nlines\a here", "en"), "Port=Twolines here//Port"},
      {"en", SchemaDoc("captiontext", "   ") + SchemaDoc("captiontext", "Second"), "Port=Second//Port"},
  };
  for (const Case& c : cases) {
    auto item = MakeItem(SchemaOf(SchemaGroup("G", SchemaParam("Port", "xs:integer", "", c.docs))), "", c.language);
    TStringList lines;
    lines.SetText(item->GetAliasesText());
    ASSERT_EQ(lines.Count(), 2) << c.docs;
    EXPECT_EQ(lines.Get(1), c.line) << c.docs;
  }
}

TEST(SchemaSettings, AliasesTextGroupsParametersInBandsOfTheirGroups) {
  const std::string schema =
      SchemaOf(SchemaGroup("Conn",
                           SchemaParam("Host", "xs:string", "",
                                       SchemaDoc("captiontext", "Server", "en") + SchemaDoc("description", "Name")),
                           SchemaDoc("captiontext", "Connection") + SchemaDoc("caption", "Connection settings", "en") +
                               SchemaDoc("description", "Where to connect", "en")) +
               // No band key: joins the band of the group before it, and its own
               // band texts (here the key itself) are the band's from then on.
               SchemaGroup("More", SchemaParam("Port", "xs:integer"), SchemaDoc("caption", "More settings", "de")) +
               SchemaGroup("Opts", SchemaParam("Debug", "xs:boolean"), SchemaDoc("captiontext", "Options")));
  auto item = MakeItem(schema);
  EXPECT_EQ(item->GetFormOptions(), foOwnAliases);
  EXPECT_EQ(item->GetAliasesText(),
            "[Connection=More settings]//Connection\n"
            "Host=Server//Name\n"
            "Port=Port//Port\n"
            "[Options=Options]//Options\n"
            "Debug=Debug//Debug\n");
}

TEST(SchemaSettings, GroupsOfOneBandKeyWriteOneBandWithTheLastGroupsTexts) {
  auto group = [](const char* name, const char* key, const char* caption) {
    return SchemaGroup(name, SchemaParam(std::string(name) + "1", "xs:string"),
                       SchemaDoc("captiontext", key) + SchemaDoc("caption", caption));
  };
  struct Case {
    std::string schema;
    const char* aliases;
  } cases[] = {
      {SchemaOf(group("A", "Net", "First") + group("B", "Other", "Else") + group("C", "Net", "Second")),
       "[Net=Second]//Net\nA1=A1//A1\nC1=C1//C1\n[Other=Else]//Other\nB1=B1//B1\n"},
      // Keys differing in case make two bands that share one table entry.
      {SchemaOf(group("A", "Net", "First") + group("C", "NET", "Second")),
       "[Net=Second]//NET\nA1=A1//A1\n[NET=Second]//NET\nC1=C1//C1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeItem(c.schema)->GetAliasesText(), c.aliases);
}

TEST(SchemaSettings, ABandKeyEqualToAParameterNameSharesItsTexts) {
  struct Case {
    std::string schema;
    const char* aliases;
  } cases[] = {
      // The parameter's texts are written after the band's: they win for both.
      {SchemaOf(SchemaGroup("G1", SchemaParam("Host", "xs:string"),
                            SchemaDoc("captiontext", "Port") + SchemaDoc("caption", "Band caption")) +
                SchemaGroup("G2", SchemaParam("Port", "xs:integer", "", SchemaDoc("captiontext", "Port caption")),
                            SchemaDoc("captiontext", "Other"))),
       "[Port=Port caption]//Port\nHost=Host//Host\n[Other=Other]//Other\nPort=Port caption//Port\n"},
      // The band's texts come later: they win for both.
      {SchemaOf(SchemaGroup("G1", SchemaParam("Port", "xs:integer", "", SchemaDoc("captiontext", "Port caption")),
                            SchemaDoc("captiontext", "A")) +
                SchemaGroup("G2", SchemaParam("X", "xs:string"),
                            SchemaDoc("captiontext", "Port") + SchemaDoc("caption", "Band"))),
       "[A=A]//A\nPort=Band//Port\n[Port=Band]//Port\nX=X//X\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeItem(c.schema)->GetAliasesText(), c.aliases);
}

TEST(SchemaSettings, InheritanceVotesOfTheParameters) {
  struct Case {
    std::vector<std::string> blocks;  // "-" no attribute
    bool ask;
    uint8_t mode;
  } cases[] = {
      {{"substitution", "substitution"}, true, imAllChanges}, {{"extension", "extension"}, true, imOwnOnly},
      {{"substitution", "extension"}, true, imPerParameter},  {{"substitution", "-"}, true, imUndecided},
      {{"substitution", "extension", ""}, true, imUndecided}, {{"other", "substitution"}, true, imAllChanges},
      {{"extension", "other", "extension"}, true, imOwnOnly}, {{"Substitution", "other"}, true, imUndecided},
      {{"substitution", "extension"}, false, imOwnOnly},
  };
  for (const Case& c : cases) {
    std::string params;
    for (size_t i = 0; i < c.blocks.size(); ++i)
      params += SchemaParam("P" + std::to_string(i), "xs:string",
                            c.blocks[i] == "-" ? std::string() : "block=\"" + c.blocks[i] + "\"");
    auto item = MakeItem(SchemaOf(SchemaGroup("G", params)));
    item->AskInheritance = c.ask;
    EXPECT_EQ(item->GetInheritanceMode(), c.mode) << ::testing::PrintToString(c.blocks);
    EXPECT_EQ(item->InheritanceMode, c.mode);
  }
}

TEST(SchemaSettings, RequiredValuesChildModeAndEmptyValues) {
  auto item = MakeItem(kAllTypes);
  EXPECT_NO_THROW(item->Apply());
  const int host = item->IndexOfParameter("Host");
  item->SetParameterValue(host, "");
  try {
    item->Apply();
    ADD_FAILURE() << "an empty required value was accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Required parameter is empty");
  }
  bool allow = true;
  item->AllowEmptyProperty("Host", allow);
  EXPECT_FALSE(allow);
  item->AllowEmptyProperty("Port", allow);
  EXPECT_TRUE(allow);
  item->AllowEmptyProperty("Nobody", allow);
  EXPECT_TRUE(allow);
  // Child mode: "substitution" parameters are read-only.
  bool edit = false;
  item->EditProperty("Host", edit);
  EXPECT_TRUE(edit);
  item->ChildMode = true;
  item->EditProperty("Host", edit);
  EXPECT_FALSE(edit);
  item->EditProperty("Port", edit);
  EXPECT_TRUE(edit);
  // Nothing of the item goes to user.ini.
  EXPECT_TRUE(item->StoredProperties().empty());
}

TEST(SchemaSettings, RestoreDefaultsKeepsValuesWithoutDefaultAndInheritedOnes) {
  auto item = MakeItem(kAllTypes,
                       "<Settings><Connection><Host>db1</Host><Port>99</Port></Connection>"
                       "<Times><At>10:00:00</At></Times></Settings>");
  item->RunAction("actionRestoreDefaults");
  EXPECT_EQ(SettingValue(*item, "Host"), "localhost");
  EXPECT_EQ(SettingValue(*item, "Port"), "8080");
  EXPECT_EQ(SettingValue(*item, "At"), "10:00:00");  // no default: kept
  item->SetParameterValue(item->IndexOfParameter("Host"), "db2");
  item->SetParameterValue(item->IndexOfParameter("Port"), "98");
  item->ChildMode = true;
  item->RunAction("actionRestoreDefaults");
  EXPECT_EQ(SettingValue(*item, "Host"), "db2");  // substitution in child mode: kept
  EXPECT_EQ(SettingValue(*item, "Port"), "8080");
}

TEST(SchemaSettings, AttributeLinesOfEnumerationsRangesAndHints) {
  auto item = MakeItem(kAllTypes);
  struct Case {
    const char* name;
    bool known;
    std::string lines;
  } cases[] = {
      // Enumerations without a name take a caption only in the exact language.
      {"Mode", true, "b=Beta\na=Alpha\nc=c\n"},
      {"Port", true, "minValue=1\nmaxValue=65535\n"},
      {"Port2", true, ""},
      {"Floor", true, "minValue=-5\n"},
      {"Colour", true, "vqeditor:type=vqTestColour\nvqEditor:format=hex\n"},
      {"Host", false, ""},
      {"Nobody", false, ""},
  };
  for (const Case& c : cases) {
    TStringList lines;
    lines.SetLineBreak("\n");
    EXPECT_EQ(item->GetPropertyAttributes(c.name, lines), c.known) << c.name;
    EXPECT_EQ(lines.Text(), c.lines) << c.name;
  }
}

TEST(SchemaSettings, TheXmlActionShowsTheValuesAndLoadsWhatTheBoxReturns) {
  test::TScriptedContext context;
  auto item = MakeItem(kAllTypes);
  std::string shown;
  TTextBoxModel seen;
  item->SetDialogs(&context.Dialogs);
  context.Dialogs.OnModal(&DefaultShowTextBox, [&](TTextBoxModel& box, TUserDialogs&) {
    seen = box;
    box.Text = "<Settings><Connection><Host>from-box</Host></Connection></Settings>";
    return true;
  });
  EXPECT_EQ(item->GetActionCaption("actionViewXMLEditValue"), "XML");
  EXPECT_EQ(item->GetActionCaption("actionRestoreDefaults"), "Default");
  item->RunAction("actionViewXMLEditValue");
  EXPECT_EQ(seen.Caption, "XML");
  EXPECT_TRUE(seen.ReadOnly);
  EXPECT_EQ(seen.Filter, "XML (UTF8)|*.xml|XML (UTF8 with BOM)|*.xml|XML (ANSI)|*.xml|All|*.*");
  EXPECT_EQ(seen.Encodings, (std::vector<TTBEncoding>{tbeUTF8, tbeBOMUtf8, tbeANSI, tbeUTF8}));
  EXPECT_NE(seen.Text.find("<Host>localhost</Host>"), std::string::npos);
  EXPECT_EQ(SettingValue(*item, "Host"), "from-box");
  // Cancel loads nothing.
  context.Dialogs.OnModal(&DefaultShowTextBox, [](TTextBoxModel& box, TUserDialogs&) {
    box.Text = "<S><Connection><Host>no</Host></Connection></S>";
    return false;
  });
  item->RunAction("actionViewXMLEditValue");
  EXPECT_EQ(SettingValue(*item, "Host"), "from-box");
}

TEST(TextBox, EachEncodingWritesItsMarkAndReadsBack) {
  const int oldCodePage = SystemCodePage();
  SetSystemCodePage(1251);
  ScopeExit restore([oldCodePage] { SetSystemCodePage(oldCodePage); });
  const std::string text = "Привет, world";
  struct Case {
    TTBEncoding encoding;
    std::string prefix;
    size_t size;
  } cases[] = {
      {tbeUnicode, "\xFF\xFE", 2 + 13 * 2},  {tbeUndefined, "\xFF\xFE", 2 + 13 * 2},
      {tbeUnicodeS, "\xFE\xFF", 2 + 13 * 2}, {tbeUTF8, "\xD0\x9F", 19},
      {tbeBOMUtf8, "\xEF\xBB\xBF", 3 + 19},  {tbeANSI, "\xCF\xF0", 13},
  };
  for (const Case& c : cases) {
    const std::string bytes = EncodeTextBoxText(text, c.encoding);
    EXPECT_EQ(bytes.size(), c.size) << int(c.encoding);
    EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << int(c.encoding);
    EXPECT_EQ(DecodeTextBoxBytes(bytes, c.encoding), text) << int(c.encoding);
    // A mark decides over the chosen encoding.
    if (c.encoding != tbeUTF8 && c.encoding != tbeANSI) {
      EXPECT_EQ(DecodeTextBoxBytes(bytes, tbeANSI), text);
    }
  }
  EXPECT_EQ(EncodeTextBoxText("", tbeUnicodeS), std::string("\xFE\xFF", 2));
  // Without a mark the undefined encoding reads the code page.
  EXPECT_EQ(DecodeTextBoxBytes("\xCF\xF0\xE8", tbeUndefined), "При");
  // Characters the code page lacks become "?".
  EXPECT_EQ(EncodeTextBoxText("a€€b中", tbeANSI),
            "a\x88\x88"
            "b?");
}

TEST(TextBox, FilesUseTheEncodingOfTheChosenFilterAndAreSizeChecked) {
  TTempFolder temp{"vqtextbox"};
  TTextBoxModel box;
  box.Filter = "XML (UTF8)|*.xml|XML (UTF8 with BOM)|*.xml|All|*.*";
  box.Encodings = {tbeUTF8, tbeBOMUtf8, tbeUnicode};
  box.Text = "<a>ü</a>";
  box.SaveToFile(temp.File("plain.xml"), 1);
  box.SaveToFile(temp.File("bom.xml"), 2);
  box.SaveToFile(temp.File("wide.txt"), 3);
  auto bytes = [&](const std::string& name) {
    std::ifstream in(temp.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(bytes("plain.xml"), "<a>ü</a>");
  EXPECT_EQ(bytes("bom.xml"), "\xEF\xBB\xBF<a>ü</a>");
  EXPECT_EQ(bytes("wide.txt").substr(0, 4), std::string("\xFF\xFE<\0", 4));
  // A full disk raises instead of passing for a save.
  EXPECT_THROW(box.SaveToFile("/dev/full", 1), Exception);
  for (const char* name : {"plain.xml", "bom.xml", "wide.txt"}) {
    box.Text.clear();
    box.LoadFromFile(temp.File(name), 1);
    EXPECT_EQ(box.Text, "<a>ü</a>") << name;
  }
  // One encoding serves every filter.
  TTextBoxModel one;
  EXPECT_EQ(one.EncodingOf(3), tbeUndefined);
  {
    std::ofstream big(temp.File("big.txt"), std::ios::binary);
    big.seekp(kMaxTextBoxFile);
    big.put('x');
  }
  box.Text = "kept";
  EXPECT_THROW(box.LoadFromFile(temp.File("big.txt"), 1), Exception);
  EXPECT_THROW(box.LoadFromFile(temp.File("missing.txt"), 1), Exception);
  EXPECT_EQ(box.Text, "kept");
}

class SchemaSettingsDialog : public uitest::GuiFixture {};

TEST_F(SchemaSettingsDialog, TheDialogShowsBandsAndTheBoxShowsTheValues) {
  RegisterXsdPropertyEditors();
  const std::string schema = SchemaOf(
      SchemaGroup("Conn",
                  SchemaParam("Host", "xs:string", "default=\"localhost\"", SchemaDoc("captiontext", "Server", "en")) +
                      SchemaParam("Port", "PortType", "default=\"8080\"") +
                      SchemaParam("Secure", "xs:boolean", "default=\"1\""),
                  SchemaDoc("captiontext", "Connection")) +
          SchemaGroup(
              "Opts",
              SchemaParam("Rate", "xs:decimal", "default=\"0.1\"") + SchemaParam("Mode", "ModeType", "default=\"a\""),
              SchemaDoc("captiontext", "Options")),
      kTypes);
  auto item = MakeItem(schema);
  TSettingsFormModel model(*item, "", test::CurrentProgramDialogs());
  TfmSettingsFormVQ form(model);
  form.resize(420, 320);
  TvqInspectorModel& inspector = form.Inspector();
  EXPECT_EQ(inspector.Dump(),
            "[Connection]\n"
            "  Server = localhost\n"
            "  Port = 8080\n"
            "  Secure = True\n"
            "[Options]\n"
            "  Rate = 0.1\n"
            "  Mode = Alpha\n");
  EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmSettingsFormVQ_bands"));

  TTextBoxModel box;
  box.Caption = "XML";
  box.Text = item->SaveValuesToText();
  TUnattendedDialogs nobody;
  TTextBox dialog(box, nobody);
  EXPECT_EQ(dialog.Memo()->toPlainText().toStdString(), box.Text);
  EXPECT_TRUE(uitest::SaveScreenshot(dialog, "TTextBox"));
}

}  // namespace
}  // namespace vq::test
