#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sstream>

#include "netobjects.h"
#include "refs/streams/xmlreader.h"
#include "refs/streams/xmlwriter.h"

namespace vq::test {
namespace {

std::string WriterXml(const pugi::xml_node& n) {
  std::ostringstream os;
  n.print(os, "", pugi::format_raw);
  return os.str();
}

TEST(XmlWriter, TwoItemSortedCollection) {
  TBarList list;
  list.Caption = "Menu";
  list.Add(1, 10, "a");
  list.Add(2, 20, "b");
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("List");
  WriteObjectToXML(&list, root);
  EXPECT_EQ(WriterXml(root),
            "<List ClassName=\"TBarList\" Caption=\"Menu\"><Items><Item Ident=\"1\" Code=\"10\" Note=\"a\"/>"
            "<Item Ident=\"2\" Code=\"20\" Note=\"b\"/></Items></List>");
}

TEST(XmlWriter, ItemsOfAnotherClassAreExportedWithTheirOwnProperties) {
  TBarList list;
  list.Caption = "Menu";
  list.Add(1, 10, "a");
  auto* plus = static_cast<TBarPlus*>(list.CreateItemOfClass(2, TBarPlus::StaticClass()));
  plus->Code = 20;
  plus->Extra = 5;
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("List");
  WriteObjectToXML(&list, root);
  EXPECT_EQ(WriterXml(root),
            "<List ClassName=\"TBarList\" Caption=\"Menu\"><Items><Item Ident=\"1\" Code=\"10\" Note=\"a\"/>"
            "<Item Ident=\"2\" Code=\"20\" Note=\"\" Extra=\"5\"/></Items></List>");
}

TEST(XmlWriter, ValuesSubObjectsBinaryAndDates) {
  TStyled s;
  s.Code = 3;
  s.Name = "caf\xC3\xA9";
  s.Font->Size = 12;
  s.Active = true;
  s.When = 1.5;
  s.Blob.assign(100, 'z');
  s.Tags = {"x", "y"};
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Styled");
  TXMLWriter writer("Name,Font.Size,Active,When,Data,Tags");
  writer.WriteObjectToXML(&s, root);
  EXPECT_STREQ(root.attribute("Name").value(), "caf\xC3\xA9");
  EXPECT_STREQ(root.child("Font").attribute("Size").value(), "12");
  EXPECT_STREQ(root.attribute("Active").value(), "true");
  EXPECT_STREQ(root.attribute("When").value(), "129600000");
  const std::string b64 = root.child("Data").text().get();
  EXPECT_EQ(b64.size(), 138u);
  EXPECT_EQ(b64.substr(80, 2), "\r\n");
  EXPECT_STREQ(root.child("Data").attribute("BinaryCoding").value(), "Base64Text");
  EXPECT_EQ(WriterXml(root.child("Tags")), "<Tags><ListItem Value=\"x\"/><ListItem Value=\"y\"/></Tags>");

  writer.NumericValues = true;
  pugi::xml_node numeric = doc.append_child("N");
  writer.WriteObjectToXML(&s, numeric);
  EXPECT_STREQ(numeric.attribute("Active").value(), "1");

  // The reading side takes the attributes back, the date as milliseconds.
  TStyled back;
  ReadObjectFromXML(back, root);
  EXPECT_EQ(back.Name, s.Name);
  EXPECT_EQ(back.Font->Size, 12);
  EXPECT_TRUE(back.Active);
  EXPECT_DOUBLE_EQ(back.When, 1.5);
}

// A property whose code page the callback names as binary shows its bytes
// in Base64; the others stay text.
TEST(XmlWriter, ACodePageCallbackTurnsAPropertyIntoBinary) {
  TStyled s;
  s.Code = 3;
  s.Name = "ab\x01";
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Styled");
  TXMLWriter writer("Code,Name");
  std::vector<std::string> asked;
  writer.OnGetCodePage = [&](const TObject* instance, const TPropInfo* prop, uint32_t& codePage, int32_t&) {
    EXPECT_EQ(instance, &s);
    EXPECT_EQ(codePage, TXMLWriter::kCodePageThread);
    asked.push_back(prop->Name);
    codePage = TXMLWriter::kCodePageBinary;
  };
  writer.WriteObjectToXML(&s, root);
  EXPECT_EQ(asked, std::vector<std::string>{"Name"}) << "asked for string properties only";
  EXPECT_STREQ(root.attribute("Code").value(), "3");
  EXPECT_FALSE(root.attribute("Name"));
  EXPECT_STREQ(root.child("Name").attribute("BinaryCoding").value(), "Base64Text");
  EXPECT_STREQ(root.child("Name").text().get(), "YWIB");
}

TEST(XmlWriter, LinkPropertiesBecomeElements) {
  // A property whose name carries a link ("Caption^Name"), as custom property
  // lists give them.
  static const TPropInfo link = [] {
    TPropInfo p = *TFoo::StaticClass()->FindProperty("Name");
    p.Name = "Caption^Name";
    return p;
  }();
  TPropListBuilder builder = [](TClass cls) {
    std::vector<const TPropInfo*> list(cls->Properties().begin(), cls->Properties().end());
    list.push_back(&link);
    return list;
  };
  TFoo foo;
  foo.Code = 1;
  foo.Name = "v";
  pugi::xml_document doc;
  pugi::xml_node plain = doc.append_child("Foo");
  TXMLWriter writer("*", builder);
  writer.WriteObjectToXML(&foo, plain);
  EXPECT_EQ(WriterXml(plain), "<Foo Code=\"1\" Name=\"v\" Caption-Name=\"v\"/>");
  writer.LinkPropsAsElements = true;
  pugi::xml_node linked = doc.append_child("Foo");
  writer.WriteObjectToXML(&foo, linked);
  EXPECT_EQ(WriterXml(linked),
            "<Foo Code=\"1\" Name=\"v\"><PropCaption><Property Ident=\"Name\" Value=\"v\"/></PropCaption></Foo>");
  // The mask may name the link property by "Prop" + its prefix.
  TXMLWriter masked("PropCaption", builder);
  masked.LinkPropsAsElements = true;
  pugi::xml_node only = doc.append_child("Foo");
  masked.WriteObjectToXML(&foo, only);
  EXPECT_EQ(WriterXml(only), "<Foo><PropCaption><Property Ident=\"Name\" Value=\"v\"/></PropCaption></Foo>");
}

TEST(XmlReader, CollectionsAndTextLoading) {
  TOrder order;
  LoadObjectFromXMLText(order,
                        "<?xml version=\"1.0\"?><order Name=\"o\" Unknown=\"1\"><Lines><Items>"
                        "<Item Qty=\"5\"/><Item Qty=\"6\"/></Items></Lines></order>",
                        "ORDER");
  EXPECT_EQ(order.Name, "o");
  ASSERT_EQ(order.Lines->Count(), 2);
  EXPECT_EQ(static_cast<TLine*>(order.Lines->Items(1))->Qty, 6);
  TFoo foo;
  EXPECT_THROW(LoadObjectFromXMLText(foo, "<a Code=\"x\"/>", "a"), EConvertError);
  EXPECT_THROW(LoadObjectFromXMLText(foo, "<a", "a"), EConvertError);
}

// A date is read as milliseconds (or days, as a float) only within the
// years 1 to 9999; anything else is refused rather than stored.
TEST(XmlReader, DatesOutsideTheCalendarAreRefused) {
  const struct {
    const char* when;
    bool read;
    double days;
  } cases[] = {
      {"129600000", true, 1.5},
      {"-59926435200000", true, -693593.0},  // 0001-01-01
      {"1000000000000000000000000000000", false, 0},
      {"99999999999999999", false, 0},
      {"1e30", false, 0},
      {"-59926435200001", false, 0},
      {"nan", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Styled");
    root.append_attribute("When") = c.when;
    TStyled back;
    if (!c.read) {
      EXPECT_THROW(ReadObjectFromXML(back, root), EConvertError);
      EXPECT_EQ(back.When, 0);
      continue;
    }
    ReadObjectFromXML(back, root);
    EXPECT_DOUBLE_EQ(back.When, c.days);
  }
}

// Numbers of every width a stored item may hold.
class TWidths : public TPersistent {
  VQ_OBJECT(TWidths, TPersistent)
 public:
  int16_t Small = 0;
  uint8_t Tiny = 0;
  uint32_t Unsigned = 0;
  int64_t Big = 0;
  float Single = 0;
  double Real = 0;
  double Day = 0;  // TDate
};

}  // namespace

VQ_BEGIN_CLASS(TWidths)
VQ_PROP(Small, &TWidths::Small, &TWidths::Small);
VQ_PROP(Tiny, &TWidths::Tiny, &TWidths::Tiny);
VQ_PROP(Unsigned, &TWidths::Unsigned, &TWidths::Unsigned);
VQ_PROP(Big, &TWidths::Big, &TWidths::Big);
VQ_PROP(Single, &TWidths::Single, &TWidths::Single);
VQ_PROP(Real, &TWidths::Real, &TWidths::Real);
VQ_PROP_T(Day, TypeInfo_TDate(), &TWidths::Day, &TWidths::Day);
VQ_END_CLASS

namespace {

// A value read from an exchange file must fit its property's type: one that
// does not is refused with the type's range, never cut to another value or
// made infinite; the limits themselves are read.
TEST(XmlReader, NumbersOutsideTheirTypeAreRefused) {
  const struct {
    const char* property;
    const char* text;
    const char* refusal;  // null: read
  } cases[] = {
      {"Small", "-32768", nullptr},
      {"Small", "32767", nullptr},
      {"Small", "70000", "'70000' is out of the range of SmallInt (-32768..32767)"},
      {"Small", "-32769", "'-32769' is out of the range of SmallInt (-32768..32767)"},
      {"Tiny", "255", nullptr},
      {"Tiny", "256", "'256' is out of the range of Byte (0..255)"},
      {"Tiny", "-1", "'-1' is out of the range of Byte (0..255)"},
      {"Unsigned", "4294967295", nullptr},
      {"Unsigned", "4294967296", "'4294967296' is out of the range of Cardinal (0..4294967295)"},
      {"Big", "9223372036854775807", nullptr},
      {"Big", "1000000000000000000000000000000", "'1000000000000000000000000000000' is not a valid integer value"},
      {"Single", "3e38", nullptr},
      {"Single", "1e300", "'1e300' is out of the range of Single (about +-3.4e38)"},
      {"Real", "1e300", nullptr},
      {"Day", "2958465.5", nullptr},
      {"Day", "1e30", "'1e30' is not a valid date and time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.property) + "=" + c.text);
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Widths");
    root.append_attribute(c.property) = c.text;
    TWidths back;
    if (c.refusal == nullptr) {
      EXPECT_NO_THROW(ReadObjectFromXML(back, root));
      continue;
    }
    try {
      ReadObjectFromXML(back, root);
      ADD_FAILURE() << "read";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.refusal);
    }
    EXPECT_EQ(back.Small, 0);
    EXPECT_EQ(back.Tiny, 0);
    EXPECT_EQ(back.Unsigned, 0u);
    EXPECT_EQ(back.Single, 0.0f);
    EXPECT_EQ(back.Day, 0.0);
  }
}

}  // namespace
}  // namespace vq::test
