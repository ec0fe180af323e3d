#include "refs/streams/xmlform.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sstream>

#include "refs/streams/netformat.h"

namespace vq::test {
namespace {

// Builds plain streams value by value.
struct Plain {
  std::string bytes;
  TNetDataWriter w{bytes};
  Plain& Name(const char* n) {
    w.WriteShortName(n);
    return *this;
  }
  Plain& End() {
    w.WriteTag(TNetTag::End);
    return *this;
  }
  const std::string& Bytes() {
    w.Flush();
    return bytes;
  }
};

pugi::xml_node Convert(pugi::xml_document& doc, const std::string& bytes, TXmlStreamKind kind,
                       const TXmlFormOptions& o = {}) {
  pugi::xml_node root = doc.append_child("Object");
  PlainStreamToXML(bytes.data(), bytes.size(), kind, root, o);
  return root;
}

std::string Xml(const pugi::xml_node& n) {
  std::ostringstream os;
  n.print(os, "", pugi::format_raw);
  return os.str();
}

TEST(XmlForm, SortedCollectionWithTwoItems) {
  Plain p;
  p.w.WriteTag(TNetTag::Collection);
  p.Name("ClassName").w.WriteWideString("TDishList");
  p.Name("Caption").w.WriteAnsiString("Menu");
  p.End();
  for (int id : {7, 300}) {
    p.w.WriteInteger(id);
    p.w.WriteTag(TNetTag::List);
    p.Name("Name").w.WriteAnsiString(id == 7 ? "Soup" : "Tea");
    p.Name("Price").w.WriteCurrency(id == 7 ? 12500 : -5);
    p.End();
  }
  p.End();
  pugi::xml_document doc;
  pugi::xml_node root = Convert(doc, p.Bytes(), TXmlStreamKind::Collection);
  EXPECT_EQ(Xml(root),
            "<Object ClassName=\"TDishList\" Caption=\"Menu\"><Items>"
            "<Item Ident=\"7\" Name=\"Soup\" Price=\"1.25\"/>"
            "<Item Ident=\"300\" Name=\"Tea\" Price=\"-0.0005\"/></Items></Object>");
}

TEST(XmlForm, ChildCollectionItemsBecomeChildElements) {
  Plain p;
  p.w.WriteTag(TNetTag::Collection);
  p.Name("ClassName").w.WriteWideString("TChildCollection");
  p.End();
  p.w.WriteInteger(5);
  p.w.WriteTag(TNetTag::List);
  p.End();
  p.w.WriteInteger(static_cast<int32_t>(0x80000009u));
  p.w.WriteTag(TNetTag::List);
  p.End();
  p.End();
  pugi::xml_document doc;
  EXPECT_EQ(Xml(Convert(doc, p.Bytes(), TXmlStreamKind::Collection)),
            "<Object ClassName=\"TChildCollection\"><Child ChildIdent=\"5\" IsTerminal=\"1\"/>"
            "<Child ChildIdent=\"9\" IsTerminal=\"0\"/></Object>");
}

TEST(XmlForm, LinkPropertiesBecomePropertyElements) {
  Plain p;
  p.Name("Caption^Name").w.WriteAnsiString("x");
  p.Name("Caption^Code").w.WriteInteger(4);
  p.End();
  struct Case {
    TXmlFormOptions options;
    const char* xml;
  } cases[] = {
      {{false, false, false}, "<Object Caption-Name=\"x\" Caption-Code=\"4\"/>"},
      {{true, false, false},
       "<Object><PropCaption><Property Ident=\"Name\" Value=\"x\"/><Property Ident=\"Code\" Value=\"4\"/>"
       "</PropCaption></Object>"},
      {{true, true, false},
       "<Object><PropList><Property Name=\"Caption\" Ident=\"Name\" Value=\"x\"/>"
       "<Property Name=\"Caption\" Ident=\"Code\" Value=\"4\"/></PropList></Object>"},
  };
  for (const Case& c : cases) {
    pugi::xml_document doc;
    EXPECT_EQ(Xml(Convert(doc, p.Bytes(), TXmlStreamKind::PropertyList, c.options)), c.xml);
  }
}

TEST(XmlForm, BinaryIsBase64InEightyCharacterLines) {
  std::string bytes(100, '\0');
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i * 7);
  Plain p;
  p.Name("Picture").w.WriteBinary(bytes);
  p.Name("Empty").w.WriteBinary("");
  p.End();
  pugi::xml_document doc;
  pugi::xml_node root = Convert(doc, p.Bytes(), TXmlStreamKind::PropertyList);
  const std::string text = root.child("Picture").text().get();
  ASSERT_EQ(text.size(), 136u + 2u);
  EXPECT_EQ(text.substr(80, 2), "\r\n");
  EXPECT_EQ(text.find('\r', 82), std::string::npos);
  EXPECT_STREQ(root.child("Picture").attribute("BinaryCoding").value(), "Base64Text");
  EXPECT_EQ(text.substr(0, 8), "AAcOFRwj");
  EXPECT_TRUE(root.child("Empty"));
  EXPECT_STREQ(root.child("Empty").text().get(), "");
  EXPECT_EQ(Base64Lines(std::string(60, 'a')).size(), 82u);  // a full line keeps its CR LF
  EXPECT_EQ(Base64Lines("ab"), "YWI=");
}

TEST(XmlForm, ScalarValuesByTag) {
  Plain p;
  p.Name("I").w.WriteInteger(-70000);
  p.Name("Big").w.WriteInteger(int64_t{1} << 40);
  p.Name("E").w.WriteExtended(2.5);
  p.Name("S").w.WriteSingle(0.25f);
  p.Name("D").w.WriteDate(1.5);
  p.Name("T").w.WriteBoolean(true);
  p.Name("F").w.WriteBoolean(false);
  p.Name("Id").w.WriteIdent("clRed");
  p.Name("N").w.WriteTag(TNetTag::Nil);
  p.Name("U").w.WriteTag(TNetTag::End);
  p.Name("W").w.WriteWideString("\xD0\x9F\xD1\x80");
  p.Name("Font.Size").w.WriteInteger(9);
  p.Name("Font.Style").w.WriteTag(TNetTag::Set);
  p.w.WriteShortName("fsBold");
  p.w.WriteShortName("fsItalic");
  p.w.WriteByte(0);
  p.Name("Lines").w.WriteTag(TNetTag::List);
  p.w.WriteAnsiString("a");
  p.w.WriteAnsiString("b");
  p.End();
  p.Name("1st").w.WriteInteger(1);
  p.End();
  pugi::xml_document doc;
  EXPECT_EQ(Xml(Convert(doc, p.Bytes(), TXmlStreamKind::PropertyList)),
            "<Object I=\"-70000\" Big=\"1099511627776\" E=\"2.5\" S=\"0.25\" D=\"1899-12-31T12:00:00\" T=\"true\" "
            "F=\"false\" Id=\"clRed\" N=\"nil\" U=\"Null\" W=\"\xD0\x9F\xD1\x80\" 1st=\"1\">"
            "<Font Size=\"9\" Style=\"[fsBold, fsItalic]\"/>"
            "<Lines><ListItem Value=\"a\"/><ListItem Value=\"b\"/></Lines></Object>");
  pugi::xml_document doc2;
  TXmlFormOptions numeric;
  numeric.NumericValues = true;
  Plain b;
  b.Name("T").w.WriteBoolean(true);
  b.End();
  EXPECT_EQ(Xml(Convert(doc2, b.Bytes(), TXmlStreamKind::PropertyList, numeric)), "<Object T=\"1\"/>");
}

TEST(XmlForm, DatesAndNames) {
  EXPECT_EQ(XmlDateText(0.0), "1899-12-30T00:00:00");
  EXPECT_EQ(XmlDateText(46000.75), "2025-12-09T18:00:00");
  EXPECT_EQ(XmlDateText(-1.25), "1899-12-29T06:00:00");
  size_t caret = 0;
  EXPECT_EQ(XmlSafeName("Caption^Name", &caret), "Caption-Name");
  EXPECT_EQ(caret, 7u);
  EXPECT_EQ(XmlSafeName("-a b.c:d"), "_a_b.c:d");
}

TEST(XmlForm, ComponentTree) {
  Plain p;
  p.w.WriteRaw("TPF0", 4);
  p.w.WriteShortName("TForm1");
  p.w.WriteShortName("Form1");
  p.Name("Width").w.WriteInteger(100);
  p.End();
  p.w.WriteByte(0xF3);  // inherited, with child position
  p.w.WriteInteger(2);
  p.w.WriteShortName("TButton");
  p.w.WriteShortName("Ok");
  p.End();
  p.End();
  p.End();
  pugi::xml_document doc;
  EXPECT_EQ(Xml(Convert(doc, p.Bytes(), TXmlStreamKind::ComponentTree)),
            "<Object ClassName=\"TForm1\" Name=\"Form1\" Width=\"100\"><Child ClassName=\"TButton\" "
            "Inherited=\"1\" Name=\"Ok\" Position=\"2\"/></Object>");
}

TEST(XmlForm, MalformedPlainStreamsRaise) {
  const std::string cases[] = {
      std::string("\x04Name", 5),              // value missing
      std::string("\x04Name\x0E\x02\x01", 8),  // collection cut short
      std::string(200, '\x01'),                // deep lists
  };
  for (const std::string& c : cases) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Object");
    EXPECT_THROW(PlainStreamToXML(c.data(), c.size(), TXmlStreamKind::PropertyList, root), ENetStreamError);
  }
}

}  // namespace
}  // namespace vq::test
