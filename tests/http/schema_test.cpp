// Collection schemas of small classes of the test's own: the named types made
// once in first-use order, the decimal and date options, the set captions in
// the description, and the sales terms.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "http/coll2xsd.h"
#include "http/enum2xsd.h"
#include "rtl/classes.h"
#include "rtl/object.h"

namespace vq {

VQ_ENUM(TSchemaShade, ssLight, ssMiddle, ssDark);
VQ_SET(TSchemaShades, TSchemaShade);

class TSchemaSample : public TPersistent {
  VQ_OBJECT(TSchemaSample, TPersistent)
 public:
  int32_t Code = 0;
  int64_t Big = 0;
  std::string Title;
  bool Active = false;
  TSchemaShade Shade = ssLight;
  bool Visible = false;
  TSchemaShades Shades;
  TMoney Price;
  double Stamp = 0;
  tIntTime Start;
  THexValueI32 Mask;
};

class TSchemaTerms : public TPersistent {
  VQ_OBJECT(TSchemaTerms, TPersistent)
 public:
  std::string Name;
  double SalesTerms_StartSale = 0;
  double SalesTerms_StopSale = 0;
};

VQ_BEGIN_CLASS(TSchemaSample)
VQ_PROP(Code, &TSchemaSample::Code, &TSchemaSample::Code);
VQ_PROP(Big, &TSchemaSample::Big, &TSchemaSample::Big);
VQ_PROP(Title, &TSchemaSample::Title, &TSchemaSample::Title);
VQ_PROP(Active, &TSchemaSample::Active, &TSchemaSample::Active);
VQ_PROP(Shade, &TSchemaSample::Shade, &TSchemaSample::Shade);
VQ_PROP(Visible, &TSchemaSample::Visible, &TSchemaSample::Visible);
VQ_PROP(Shades, &TSchemaSample::Shades, &TSchemaSample::Shades);
VQ_PROP(Price, &TSchemaSample::Price, &TSchemaSample::Price);
VQ_PROP_T(Stamp, VQ_TYPEINFO(TDateTime), &TSchemaSample::Stamp, &TSchemaSample::Stamp);
VQ_PROP(Start, &TSchemaSample::Start, &TSchemaSample::Start);
VQ_PROP(Mask, &TSchemaSample::Mask, &TSchemaSample::Mask);
VQ_END_CLASS

VQ_BEGIN_CLASS(TSchemaTerms)
VQ_PROP(Name, &TSchemaTerms::Name, &TSchemaTerms::Name);
VQ_PROP_T(SalesTerms_StartSale, VQ_TYPEINFO(TDateTime), &TSchemaTerms::SalesTerms_StartSale,
          &TSchemaTerms::SalesTerms_StartSale);
VQ_PROP_T(SalesTerms_StopSale, VQ_TYPEINFO(TDateTime), &TSchemaTerms::SalesTerms_StopSale,
          &TSchemaTerms::SalesTerms_StopSale);
VQ_END_CLASS

namespace {

pugi::xml_node Schema(const pugi::xml_document& doc) { return doc.child("xs:schema"); }

std::string TypeOf(pugi::xml_node schema, const char* property) {
  return schema.child("xs:element")
      .child("xs:complexType")
      .find_child_by_attribute("xs:attribute", "name", property)
      .attribute("type")
      .value();
}

// The names of the schema's named types after the four base types, in order.
std::vector<std::string> NamedTypes(pugi::xml_node schema) {
  std::vector<std::string> names;
  int index = 0;
  for (pugi::xml_node c : schema.children())
    if (c.attribute("name") && std::string(c.name()) != "xs:element" && index++ >= 4)
      names.push_back(c.attribute("name").value());
  return names;
}

std::string Text(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

TEST(CollectionSchema, PropertiesGetTheirTypesAndNamedTypesAppearOnceInFirstUseOrder) {
  auto doc = TColl2XSD::Generate(TSchemaSample::StaticClass(), {});
  pugi::xml_node schema = Schema(*doc);
  ASSERT_TRUE(schema);
  EXPECT_STREQ(schema.first_attribute().name(), "xmlns:xs");
  EXPECT_STREQ(schema.first_attribute().next_attribute().name(), "xmlns:vq");
  EXPECT_STREQ(schema.last_attribute().name(), "elementFormDefault");
  EXPECT_STREQ(schema.child("xs:element").attribute("name").value(), "TSchemaSample");

  const std::pair<const char*, const char*> expected[] = {
      {"Code", "integerType"},   {"Big", "int64Type"},   {"Title", "stringType"},     {"Active", "Boolean"},
      {"Shade", "TSchemaShade"}, {"Visible", "Boolean"}, {"Shades", "TSchemaShades"}, {"Price", "int64Type"},
      {"Stamp", "TDateTime"},    {"Start", "Time"},      {"Mask", "hexvalue"}};
  for (const auto& [property, type] : expected) EXPECT_EQ(TypeOf(schema, property), type) << property;

  EXPECT_EQ(NamedTypes(schema),
            (std::vector<std::string>{"Boolean", "TSchemaShade", "TSchemaShades", "TDateTime", "Time", "hexvalue"}));
  // No list-valued property and no sales terms: no sequence.
  EXPECT_FALSE(schema.child("xs:element").child("xs:complexType").child("xs:sequence"));

  pugi::xml_node boolean = schema.find_child_by_attribute("xs:simpleType", "name", "Boolean");
  int values = 0;
  for (pugi::xml_node e : boolean.child("xs:restriction").children("xs:enumeration")) {
    EXPECT_EQ(e.attribute("value").as_int(), values++);
    std::vector<std::string> sources;
    for (pugi::xml_node d : e.child("xs:annotation").children("xs:documentation"))
      sources.push_back(d.attribute("source").value());
    EXPECT_EQ(sources, (std::vector<std::string>{"rawenumname", "hiddenvalue", "captiontext"}));
  }
  EXPECT_EQ(values, 2);

  pugi::xml_node shades = schema.find_child_by_attribute("xs:simpleType", "name", "TSchemaShades");
  pugi::xml_node r = shades.child("xs:restriction");
  EXPECT_STREQ(r.attribute("vq:editortypeid").value(), "integerset");
  EXPECT_STREQ(r.attribute("vq:setitemstype").value(), "TSchemaShade");
  std::string raw;
  for (pugi::xml_node e : r.children("xs:enumeration"))
    raw += std::string(e.attribute("value").value()) + "=" +
           e.child("xs:annotation").find_child_by_attribute("source", "rawenumname").text().get() + ";";
  EXPECT_EQ(raw, "0=ssLight;1=ssMiddle;2=ssDark;");

  // A float type without the date-time option is a decimal without digits.
  pugi::xml_node stamp = schema.find_child_by_attribute("xs:simpleType", "name", "TDateTime");
  EXPECT_STREQ(stamp.child("xs:restriction").attribute("base").value(), "xs:decimal");
  EXPECT_FALSE(stamp.child("xs:restriction").child("xs:fractionDigits"));
  EXPECT_STREQ(
      schema.find_child_by_attribute("xs:simpleType", "name", "Time").child("xs:restriction").attribute("base").value(),
      "xs:time");
}

TEST(CollectionSchema, DecimalAndDateTimeOptions) {
  TSchemaOptions options;
  options.DecimalTypesKludge = true;
  options.DateTimeKludge = true;
  auto doc = TColl2XSD::Generate(TSchemaSample::StaticClass(), options);
  pugi::xml_node schema = Schema(*doc);
  EXPECT_EQ(TypeOf(schema, "Price"), "TMoney");
  pugi::xml_node money = schema.find_child_by_attribute("xs:simpleType", "name", "TMoney");
  EXPECT_STREQ(money.attribute("vq:baseValueType").value(), "xs:long");
  EXPECT_STREQ(money.child("xs:restriction").attribute("base").value(), "xs:decimal");
  EXPECT_EQ(money.child("xs:restriction").child("xs:fractionDigits").attribute("value").as_int(), 2);
  pugi::xml_node stamp = schema.find_child_by_attribute("xs:simpleType", "name", "TDateTime");
  EXPECT_STREQ(stamp.child("xs:restriction").attribute("base").value(), "xs:datetime");
  EXPECT_EQ(TypeOf(schema, "Stamp"), "TDateTime");
}

TEST(CollectionSchema, CaptionsSetDescriptionsAndSalesTerms) {
  TSchemaOptions options;
  options.CaptionOf = [](TClass, const std::string& key) -> std::optional<TSchemaCaption> {
    if (key == "Title") return std::nullopt;
    return TSchemaCaption{"Band", "Band text", key + " caption", key + " hint"};
  };
  auto sample = TColl2XSD::Generate(TSchemaSample::StaticClass(), options);
  pugi::xml_node complexType = Schema(*sample).child("xs:element").child("xs:complexType");
  EXPECT_FALSE(complexType.find_child_by_attribute("xs:attribute", "name", "Title").child("xs:annotation"));
  pugi::xml_node shades = complexType.find_child_by_attribute("xs:attribute", "name", "Shades");
  std::vector<std::string> docs;
  for (pugi::xml_node d : shades.child("xs:annotation").children("xs:documentation"))
    docs.push_back(std::string(d.attribute("source").value()) + "=" + d.text().get());
  // Values without captions are described in words, next to their identifiers.
  EXPECT_EQ(docs, (std::vector<std::string>{"oigroupname=Band", "oigroupdesc=Band text", "captiontext=Shades caption",
                                            "description=Shades hint (ssLight: Light; ssMiddle: Middle; "
                                            "ssDark: Dark)"}));

  auto terms = TColl2XSD::Generate(TSchemaTerms::StaticClass(), options);
  pugi::xml_node schema = Schema(*terms);
  pugi::xml_node sequence = schema.child("xs:element").child("xs:complexType").child("xs:sequence");
  EXPECT_EQ(Text(sequence), "<xs:sequence><xs:element name=\"SalesTerms\" type=\"TSalesTerms\"/></xs:sequence>");
  pugi::xml_node salesTerms = schema.find_child_by_attribute("xs:complexType", "name", "TSalesTerms");
  ASSERT_TRUE(salesTerms);
  EXPECT_EQ(salesTerms, schema.last_child());
  pugi::xml_node from = salesTerms.child("xs:sequence").first_child();
  EXPECT_STREQ(from.attribute("name").value(), "From");
  EXPECT_STREQ(from.attribute("type").value(), "xs:datetime");
  EXPECT_STREQ(from.child("xs:annotation").find_child_by_attribute("source", "captiontext").text().get(),
               "SalesTerms_StartSale caption");
  EXPECT_STREQ(from.next_sibling().attribute("name").value(), "Till");
  // The two attributes stay in the class as well.
  EXPECT_EQ(TypeOf(schema, "SalesTerms_StopSale"), "TDateTime");
}

TEST(SchemaTypes, MakingATypeTwiceGivesTheSameTree) {
  struct Case {
    const char* what;
    std::function<pugi::xml_node(pugi::xml_node)> make;
  };
  const Case cases[] = {
      {"enumeration", [](pugi::xml_node s) { return TEnum2XSD::EnumerationType(s, TypeInfo_TSchemaShade()); }},
      {"set", [](pugi::xml_node s) { return TEnum2XSD::SetType(s, TypeInfo_TSchemaShades()); }},
      {"colour",
       [](pugi::xml_node s) {
         static const TTypeInfo color = MakeNamedType("TColor", TypeInfoOf<int32_t>());
         return TEnum2XSD::EditorKindType(s, &color, "integerType");
       }},
      {"memo", [](pugi::xml_node s) { return TEnum2XSD::EditorKindType(s, TypeInfoOf<std::string>(), "memoedit"); }},
      {"fixed",
       [](pugi::xml_node s) {
         return TEnum2XSD::DecimalType(s, TypeInfo_TRate(),
                                       [](const TTypeInfo* t, int& d) { d = GetFixedPointDecimals(t); });
       }},
  };
  for (const Case& c : cases) {
    pugi::xml_document doc;
    pugi::xml_node schema = doc.append_child("xs:schema");
    ASSERT_TRUE(c.make(schema)) << c.what;
    const std::string once = Text(doc);
    c.make(schema);
    EXPECT_EQ(Text(doc), once) << c.what;
  }
  pugi::xml_document doc;
  pugi::xml_node schema = doc.append_child("xs:schema");
  static const TTypeInfo color = MakeNamedType("TColor", TypeInfoOf<int32_t>());
  EXPECT_EQ(Text(TEnum2XSD::EditorKindType(schema, &color, "integerType")),
            "<xs:simpleType name=\"hexcolor\"><xs:restriction base=\"xs:string\" vq:editortypeid=\"hexcolor\">"
            "<xs:pattern value=\"#[0-9A-Fa-f]+|[0-9]+\"/></xs:restriction></xs:simpleType>");
  EXPECT_EQ(Text(TEnum2XSD::DecimalType(schema, TypeInfo_TRate(),
                                        [](const TTypeInfo* t, int& d) { d = GetFixedPointDecimals(t); })),
            "<xs:simpleType name=\"TRate\" vq:baseValueType=\"xs:long\"><xs:restriction base=\"xs:decimal\">"
            "<xs:fractionDigits value=\"4\"/></xs:restriction></xs:simpleType>");
  // Kinds that do not apply make nothing.
  EXPECT_FALSE(TEnum2XSD::EnumerationType(schema, TypeInfoOf<int32_t>()));
  EXPECT_FALSE(TEnum2XSD::DecimalType(schema, TypeInfo_TMoney(), nullptr));
  EXPECT_FALSE(TEnum2XSD::DateTimeType(schema, TypeInfoOf<double>()));
  EXPECT_FALSE(TEnum2XSD::EditorKindType(schema, TypeInfoOf<int32_t>(), "integerType"));
}

}  // namespace
}  // namespace vq
