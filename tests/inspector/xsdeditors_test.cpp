// The editors of schema-described values: their text forms through the
// inspector's rows, decimals in decimal arithmetic, the date-time reading
// with its quirks, enumerations, lists, the missing-editor message and the
// finder of editors a schema names.
#include <gtest/gtest.h>

#include "core/values/stdtypes.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/xsd/xsdcolour.h"
#include "inspector/xsd/xsdeditors.h"
#include "inspector/xsd/xsdsettings.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

const char* const kSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
    "<xs:simpleType name=\"Shade\"><xs:restriction base=\"xs:string\">"
    "<xs:enumeration value=\"zz\"><xs:annotation><xs:documentation source=\"captiontext\" xml:lang=\"en\">Dark"
    "</xs:documentation></xs:annotation></xs:enumeration>"
    "<xs:enumeration value=\"mm\"><xs:annotation><xs:documentation source=\"captiontext\" xml:lang=\"en\">Dark"
    "</xs:documentation></xs:annotation></xs:enumeration>"
    "<xs:enumeration value=\"aa\"><xs:annotation><xs:documentation source=\"captiontext\" xml:lang=\"en\">Light"
    "</xs:documentation></xs:annotation></xs:enumeration></xs:restriction></xs:simpleType>"
    "<xs:simpleType name=\"Floor\"><xs:restriction base=\"xs:integer\"><xs:minInclusive value=\"-5\"/>"
    "</xs:restriction></xs:simpleType>"
    "<xs:element name=\"S\"><xs:complexType><xs:all><xs:element name=\"G\"><xs:complexType><xs:all>"
    "<xs:element name=\"Flag\" type=\"xs:boolean\" default=\"TRUE\"/>"
    "<xs:element name=\"Amount\" type=\"xs:decimal\"/>"
    "<xs:element name=\"Count\" type=\"Floor\"/>"
    "<xs:element name=\"Plain\" type=\"xs:integer\"/>"
    "<xs:element name=\"Day\" type=\"xs:date\" default=\"2024-03-05\"/>"
    "<xs:element name=\"At\" type=\"xs:time\" default=\"10:20:30\"/>"
    "<xs:element name=\"Shade\" type=\"Shade\" default=\"aa\"/>"
    "<xs:element name=\"Link\" type=\"xs:anyURI\"/>"
    "<xs:element name=\"Colour\" type=\"xs:string\" vqeditor:type=\"vqTestColour\"/>"
    "<xs:element name=\"Other\" type=\"xs:string\" vqeditor:type=\"vqNobody\"/>"
    "<xs:element name=\"Plainer\" type=\"xs:string\" vqeditor:type=\"vqPlainClass\"/>"
    "</xs:all></xs:complexType></xs:element></xs:all></xs:complexType></xs:element></xs:schema>";

// An editor a schema may name.
class TXSDvqTestColourEditor : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TXSDvqTestColourEditor, TvqStringProperty);
};

// A class of the runtime's registry that is no property editor.
class TXSDvqPlainClassEditor : public TPersistent {
  VQ_OBJECT(TXSDvqPlainClassEditor, TPersistent)
};

}  // namespace
}  // namespace vq::test

using vq::test::TXSDvqPlainClassEditor;
VQ_BEGIN_CLASS(TXSDvqPlainClassEditor)
VQ_END_CLASS

namespace vq::test {
namespace {

class XsdEditors : public ::testing::Test {
 protected:
  XsdEditors() {
    RegisterXsdPropertyEditors();
    RegisterXsdEditorClass(TXSDvqTestColourEditor::StaticEditorClass());
    RegisterClass(TXSDvqPlainClassEditor::StaticClass());
    item_.AfterConstruction();
    item_.SetArgs({kSchema, "", "c"});
    inspector_.SetInspectedObject(&item_);
  }
  TvqInspectorRow* Row(const std::string& name) {
    TvqInspectorRow* row = inspector_.FindRow(name);
    EXPECT_NE(row, nullptr) << name;
    return row;
  }
  std::string Shown(const std::string& name) {
    TvqInspectorRow* row = Row(name);
    row->ValueLoaded = false;
    inspector_.LoadValue(row);
    return row->Value;
  }
  std::string Stored(const std::string& name) { return item_.GetParameterValue(item_.IndexOfParameter(name)); }
  void Store(const std::string& name, const std::string& value) {
    item_.SetParameterValue(item_.IndexOfParameter(name), value);
  }
  TSettingsItemXML item_;
  TvqInspectorModel inspector_{test::CurrentProgramDialogs()};
};

TEST_F(XsdEditors, BooleansReadTrueInAnyCaseAndWriteOneOrZero) {
  const std::pair<const char*, const char*> reads[] = {{"TRUE", "True"}, {"true", "True"}, {"1", "True"},
                                                       {"0", "False"},   {"yes", "False"}, {"", "False"}};
  for (const auto& [stored, shown] : reads) {
    Store("Flag", stored);
    EXPECT_EQ(Shown("Flag"), shown) << stored;
  }
  Store("Flag", "TRUE");
  inspector_.CommitValue(Row("Flag"), "False");
  EXPECT_EQ(Stored("Flag"), "0");
  inspector_.CommitValue(Row("Flag"), "True");
  EXPECT_EQ(Stored("Flag"), "1");
}

TEST(XsdDecimal, DecimalTextsHaveEighteenDecimalsWithoutBinaryRounding) {
  const std::pair<const char*, const char*> cases[] = {
      {"0.1", "0.100000000000000000"},
      {"1.5", "1.500000000000000000"},
      {"-2.25e1", "-22.500000000000000000"},
      {" 42 ", "42.000000000000000000"},
      {".5", "0.500000000000000000"},
      {"0.3333333333333333333333", "0.333333333333333333"},
      {"0.6666666666666666666666", "0.666666666666666667"},
      {"1234567890.123456789012", "1234567890.123456790000000000"},
      {"999999999999999999.9", "1000000000000000000.000000000000000000"},
      {"1e-20", "0.000000000000000000"},
      {"5e-19", "0.000000000000000001"},
      {"-0.0000", "0.000000000000000000"},
      {"1e5", "100000.000000000000000000"},
  };
  for (const auto& [text, fixed] : cases) {
    bool isNumber = false;
    EXPECT_EQ(XsDecimalText(text, isNumber), fixed) << text;
    EXPECT_TRUE(isNumber) << text;
  }
  for (const char* bad : {"", "abc", "1,5", "1.2.3", "1e", "--1", "1e99999"}) {
    bool isNumber = true;
    EXPECT_EQ(XsDecimalText(bad, isNumber), "0.000000000000000000") << bad;
    EXPECT_FALSE(isNumber) << bad;
  }
  EXPECT_EQ(XsDecimalDisplay("0.100000000000000000"), "0.1");
  EXPECT_EQ(XsDecimalDisplay("-3.000"), "-3");
}

TEST_F(XsdEditors, DecimalsShowTheirValueAndStoreEighteenDecimals) {
  EXPECT_EQ(Shown("Amount"), "0");
  Store("Amount", "not a number");
  EXPECT_EQ(Shown("Amount"), "0");
  inspector_.CommitValue(Row("Amount"), "0.1");
  EXPECT_EQ(Stored("Amount"), "0.100000000000000000");
  EXPECT_EQ(Shown("Amount"), "0.1");
  EXPECT_THROW(inspector_.CommitValue(Row("Amount"), "ten"), Exception);
  EXPECT_EQ(Stored("Amount"), "0.100000000000000000");
}

TEST_F(XsdEditors, IntegersTakeTheirRangeFromTheSchema) {
  // Only a lower bound: bounded below only.
  inspector_.CommitValue(Row("Count"), "9223372036854775807");
  EXPECT_EQ(Stored("Count"), "9223372036854775807");
  inspector_.CommitValue(Row("Count"), "-5");
  EXPECT_EQ(Stored("Count"), "-5");
  EXPECT_THROW(inspector_.CommitValue(Row("Count"), "-6"), EvqPropertyError);
  EXPECT_EQ(Stored("Count"), "-5");
  // Without restrictions the whole 64-bit range.
  inspector_.CommitValue(Row("Plain"), "-9223372036854775808");
  EXPECT_EQ(Shown("Plain"), "-9223372036854775808");
  EXPECT_THROW(inspector_.CommitValue(Row("Plain"), "9223372036854775808"), Exception);
}

TEST(XsdDateTime, FieldsAreReadWithTheirQuirks) {
  auto at = [](int y, int mo, int d, int h, int mi, int s, int ms) {
    return (y ? EncodeDate(y, mo, d).Value() : 0.0) + EncodeTime(h, mi, s, ms).Value();
  };
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"2024-03-05", at(2024, 3, 5, 0, 0, 0, 0)},
      {"2024-03-05T10:20:30", at(2024, 3, 5, 10, 20, 30, 0)},
      {"2024-03-05T10:20:30.12", at(2024, 3, 5, 10, 20, 30, 12)},  // two digits: milliseconds
      {"2024-03-05T10:20:30.5+03:00", at(2024, 3, 5, 10, 20, 30, 5)},
      {"2024-03-05T10:20:30Z", at(2024, 3, 5, 10, 20, 30, 0)},
      {"T10:20:30", at(0, 0, 0, 10, 20, 30, 0)},
      {"1899-12-30T23:59:59.999", at(1899, 12, 30, 23, 59, 59, 999)},
      {"", 0},
      {"0000-00-00", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseXmlDateTime(c.text).Value(), c.value) << c.text;
  // A time alone reads its hours as the year.
  EXPECT_THROW(ParseXmlDateTime("10:20:30"), EConvertError);
  EXPECT_THROW(ParseXmlDateTime("2024-02-30"), EConvertError);
  EXPECT_THROW(ParseXmlDateTime("2024-03-05T25:00:00"), EConvertError);
  EXPECT_THROW(ParseXmlDateTime("2024-03-05T70000:00:00"), ERangeError);
  EXPECT_THROW(ParseXmlDateTime("T1:2:3.65536"), ERangeError);
  EXPECT_THROW(ParseXmlDateTime("99999999999999999999-01-01"), ERangeError);
  EXPECT_THROW(ParseXmlDateTime("2024-03-05T10:20:30.99999999999999"), ERangeError);
}

TEST_F(XsdEditors, DatesAndTimesStoreTheirSchemaForms) {
  TFormatSettings& fs = FormatSettings();
  const TFormatSettings saved = fs;
  ScopeExit restore([&] { FormatSettings() = saved; });
  fs.ShortDateFormat = "dd.mm.yyyy";
  fs.DateSeparator = '.';
  fs.LongTimeFormat = "hh:nn:ss";
  fs.TimeSeparator = ':';
  EXPECT_EQ(Shown("Day"), "05.03.2024");
  inspector_.CommitValue(Row("Day"), "07.04.2025");
  EXPECT_EQ(Stored("Day"), "2025-04-07");
  EXPECT_EQ(Shown("At"), "10:20:30");
  inspector_.CommitValue(Row("At"), "23:05:09");
  EXPECT_EQ(Stored("At"), "23:05:09");
  // The reading stops at a letter; an impossible time shows nothing.
  Store("At", "not a time");
  EXPECT_EQ(Shown("At"), "00:00:00");
  Store("At", "25:00:00");
  EXPECT_EQ(Shown("At"), "");
}

TEST_F(XsdEditors, EnumerationsShowCaptionsAndStoreTheFirstValueOfACaption) {
  auto* editor = dynamic_cast<TxsEnumerationsProperty*>(Row("Shade")->Editor);
  ASSERT_NE(editor, nullptr);
  std::vector<std::string> values;
  editor->GetValues([&](const std::string& text, TObject*) { values.push_back(text); });
  EXPECT_EQ(values, (std::vector<std::string>{"Light", "Dark", "Dark"}));  // in value order aa, mm, zz
  EXPECT_EQ(Shown("Shade"), "Light");
  inspector_.CommitValue(Row("Shade"), "Dark");
  EXPECT_EQ(Stored("Shade"), "mm");
  Store("Shade", "qq");
  EXPECT_EQ(Shown("Shade"), "qq");
  try {
    inspector_.CommitValue(Row("Shade"), "Pink");
    ADD_FAILURE() << "an unknown caption was stored";
  } catch (const EXMLEditorException& e) {
    EXPECT_EQ(e.Message(), "Unable to load value (data: Pink)");
  }
  EXPECT_EQ(Stored("Shade"), "qq");
  for (int a : {paValueList, paMultiSelect, paSortList, paRevertable}) EXPECT_TRUE(editor->GetAttribute(a)) << a;
}

TEST_F(XsdEditors, AnUnknownTypeShowsAMessageNamingThePropertyAndItsSchemaType) {
  test::TScriptedContext context;
  TvqInspectorRow* row = Row("Link");
  ASSERT_STREQ(row->Editor->EditorClassName(), "TMissingEditorPropertyEditor");
  EXPECT_TRUE(row->Editor->GetAttribute(paDialog));
  std::string message;
  context.Dialogs.OnMessage = [&](TMessageKind, const std::string& text) { message = text; };
  inspector_.ButtonClick(row, 0);
  EXPECT_EQ(message, "There is no editor for property 'Link' (propType: 'xs:anyURI')");
}

TEST_F(XsdEditors, TheSchemaNamesOnlyRegisteredPropertyEditorClasses) {
  EXPECT_STREQ(Row("Colour")->Editor->EditorClassName(), "TXSDvqTestColourEditor");
  // No class of that name, or a class that is no property editor: the type decides.
  ASSERT_NE(FindClass("TXSDvqPlainClassEditor"), nullptr);
  EXPECT_STREQ(Row("Other")->Editor->EditorClassName(), "TxsStringProperty");
  EXPECT_STREQ(Row("Plainer")->Editor->EditorClassName(), "TxsStringProperty");
  EXPECT_EQ(FindXsdEditorClass("TXSDvqPlainClassEditor"), nullptr);
  // Objects without attribute lines get no editor from the finder.
  EXPECT_EQ(XsdEditorFinder(nullptr, Row("Colour")->Editor->GetPropInfo()), nullptr);
}

// A list value on a small object of its own.
class TListHolder : public TPersistent {
  VQ_OBJECT(TListHolder, TPersistent)
 public:
  TxsList FValue;
};

}  // namespace
}  // namespace vq::test

using vq::test::TListHolder;
VQ_BEGIN_CLASS(TListHolder)
VQ_PROP(Value, &TListHolder::FValue, &TListHolder::FValue);
VQ_END_CLASS

namespace vq::test {
namespace {

TEST(XsdList, AChangeKeepsBothLines) {
  RegisterXsdPropertyEditors();
  TListHolder holder;
  holder.FValue = TxsList(std::string("b \"c d\"\nb a \"c d\""));
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&holder);
  TvqInspectorRow* row = inspector.FindRow("Value");
  ASSERT_NE(row, nullptr);
  auto* editor = dynamic_cast<TxsListProperty*>(row->Editor);
  ASSERT_NE(editor, nullptr);
  inspector.LoadValue(row);
  EXPECT_EQ(row->Value, "[b,\"c d\"]");
  ASSERT_EQ(row->Children.size(), 3u);
  inspector.CommitValue(row->Children[1], "True");  // "a"
  EXPECT_EQ(holder.FValue.Value(), "a b \"c d\"\nb a \"c d\"");
  // The stored value reads back: a second change works on it.
  editor->SelectedNames().Clear();
  EXPECT_EQ(holder.FValue.Value(), "\nb a \"c d\"");
  holder.FValue = TxsList(std::string("one line"));
  TStringList names;
  EXPECT_THROW(editor->GetSelected(names), EAssertionFailed);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST(XsdColour, ColoursAreHexTextsAndColourNumbers) {
  const std::pair<const char*, std::int64_t> reads[] = {{"#00ff80", 8453888}, {"#FFFFFF", 0xFFFFFF}, {"00ff80", 0},
                                                        {"#00ff8", 0},        {"#zz0000", 0},        {"", 0}};
  for (const auto& [text, number] : reads) EXPECT_EQ(XsdColourNumber(text), number) << text;
  EXPECT_EQ(XsdColourText(8453888), "#00FF80");
  EXPECT_EQ(XsdColourText(0x0000FF), "#FF0000");
}

TEST(XsdColour, TheSchemaNamesTheColourEditor) {
  RegisterStandardPropertyEditors();
  const std::string schema =
      "<xs:schema><xs:element name=\"S\"><xs:complexType><xs:all><xs:element name=\"G\"><xs:complexType><xs:all>"
      "<xs:element name=\"Back\" type=\"xs:string\" default=\"#00ff80\" vqeditor:type=\"vqColour\"/>"
      "</xs:all></xs:complexType></xs:element></xs:all></xs:complexType></xs:element></xs:schema>";
  TSettingsItemXML item;
  item.SetArgs({schema, "", "c"});
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&item);
  TvqInspectorRow* row = inspector.FindRow("Back");
  ASSERT_NE(row, nullptr);
  ASSERT_STREQ(row->Editor->EditorClassName(), "TXSDvqColourEditor");
  inspector.LoadValue(row);
  EXPECT_EQ(row->Value, "8453888");
  inspector.CommitValue(row, "clRed");
  EXPECT_EQ(item.GetParameterValue(0), "#FF0000");
  inspector.CommitValue(row, "255");
  EXPECT_EQ(item.GetParameterValue(0), "#FF0000");
  inspector.CommitValue(row, "not a colour");
  EXPECT_EQ(item.GetParameterValue(0), "#000000");
}

}  // namespace
}  // namespace vq::test
