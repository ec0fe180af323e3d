// The schema server function called through the network kernel between two
// loopback stations, over a menu-item collection: the answer's frame, the
// class's types and options, the captions of the call, and the failures.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "domain/collection_fixture.h"
#include "domain/halls/operations.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/reftables.h"
#include "domain/staff/employees.h"
#include "http/coll2xsd.h"
#include "http/longsetinfo.h"
#include "http/refscheme.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"

namespace vq::test {
namespace {

class ReferenceSchemeCall : public KernelFixture {
 protected:
  ReferenceSchemeCall() {
    StartBaseReferenceManager(false, "STATION1");
    RegisterLoaded<TVQ7MenuItems>(kMenuItemsRefNo, "MENUITEMS");
    StartStationPair(a_, b_);
    RegisterReferenceSchemeFunction([this](const std::vector<TClass>& classes) {
      classes_ = classes.size();
      return [](TClass, const std::string& key) -> std::optional<TSchemaCaption> {
        if (key != "Instruct") return std::nullopt;
        return TSchemaCaption{"Kitchen", "Kitchen notes", "Instruction", "For the cook"};
      };
    });
  }
  ~ReferenceSchemeCall() override {
    StopStationPair(*a_, *b_);
    StopBaseReferenceManager();
  }

  // The answer's document for a request text; false when the call fails.
  bool Call(const std::string& request, pugi::xml_document& answer, int32_t* innerCode = nullptr) {
    TRPCResults results;
    try {
      RPCExecChecked("B", kRPCGetReferenceScheme, {TVarRec(request)}, results, 5000);
    } catch (const ERPCRunCdeclException& e) {
      if (innerCode) *innerCode = e.InnerCode;
      return false;
    }
    EXPECT_EQ(results.size(), 1u);
    const std::string text = RPCArgToStr(results.at(0));
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_TRUE(answer.load_string(text.c_str()));
    return true;
  }

  static pugi::xml_node Schema(const pugi::xml_document& answer) {
    return answer.child("response").child("itemSchemaInfo").child("xs:schema");
  }
  static pugi::xml_node Attribute(const pugi::xml_document& answer, const char* name) {
    return Schema(answer)
        .child("xs:element")
        .child("xs:complexType")
        .find_child_by_attribute("xs:attribute", "name", name);
  }

  std::unique_ptr<TNetKernel> a_, b_;
  size_t classes_ = 0;
};

TEST_F(ReferenceSchemeCall, AnswersTheMenuItemSchemaWithTheRequestedOptions) {
  pugi::xml_document plain;
  ASSERT_TRUE(Call("<Request RefName=\"MENUITEMS\"/>", plain));
  pugi::xml_node response = plain.child("response");
  EXPECT_STREQ(response.first_child().name(), "collectionInfo");
  EXPECT_TRUE(response.first_child().empty() || !response.first_child().first_child());
  EXPECT_STREQ(response.first_child().next_sibling().name(), "itemSchemaInfo");
  EXPECT_STREQ(Schema(plain).child("xs:element").attribute("name").value(), "TVQ7MenuItemUsual");
  EXPECT_GE(classes_, 1u);

  int booleans = 0;
  for (pugi::xml_node t : Schema(plain).children("xs:simpleType"))
    booleans += std::string(t.attribute("name").value()) == "Boolean";
  EXPECT_EQ(booleans, 1);
  EXPECT_STREQ(Attribute(plain, "Instruct").attribute("type").value(), "memoedit");
  // "use" leads the declaration of a required property.
  EXPECT_STREQ(Attribute(plain, "Name").first_attribute().name(), "use");
  EXPECT_STREQ(Attribute(plain, "Name").attribute("use").value(), "required");
  EXPECT_FALSE(Attribute(plain, "Instruct").attribute("use"));
  EXPECT_STREQ(Attribute(plain, "GuestsDishRating").attribute("type").value(), "int64Type");
  // Menu items are sold within terms: their complex type follows the named types.
  EXPECT_STREQ(Schema(plain).last_child().attribute("name").value(), "TSalesTerms");

  pugi::xml_node instruct = Attribute(plain, "Instruct").child("xs:annotation");
  EXPECT_STREQ(instruct.find_child_by_attribute("source", "captiontext").text().get(), "Instruction");
  EXPECT_STREQ(instruct.find_child_by_attribute("source", "oigroupname").text().get(), "Kitchen");
  EXPECT_STREQ(instruct.last_child().attribute("source").value(), "description");

  pugi::xml_document decimals;
  ASSERT_TRUE(Call("<Request RefName=\"MENUITEMS\" DecimalTypesKludge=\"1\" DateTimeKludge=\"true\"/>", decimals));
  EXPECT_STREQ(Attribute(decimals, "GuestsDishRating").attribute("type").value(), "TMoney");
  pugi::xml_node money = Schema(decimals).find_child_by_attribute("xs:simpleType", "name", "TMoney");
  EXPECT_EQ(money.child("xs:restriction").child("xs:fractionDigits").attribute("value").as_int(), 2);
}

TEST_F(ReferenceSchemeCall, LinkPropertiesNamedInTheLinkTableGetTheirOwnType) {
  auto* links = RegisterLoaded<TRefLinks>(kRefLinksRefNo, "REFLINKS");
  auto link = [&](int32_t table, int32_t number, const char* names) {
    auto* l = static_cast<TRefLink*>(links->CreateItem(MakeRefLinkIdent(table, number)));
    l->FTableNames = names;
    l->FLinkTable = kTaxDishTypesRefNo;
  };
  link(kMenuItemsRefNo, 1, "TaxDishType");
  link(kMenuItemsRefNo, 2, "TaxDishType,Parent");  // two names: no match
  link(kMenuItemsRefNo, 3, "taxdishtype");         // the last match wins, case aside
  link(204, 1, "Instruct");                        // beyond the tables that count
  pugi::xml_document answer;
  ASSERT_TRUE(Call("<Request RefName=\"MENUITEMS\"/>", answer));
  EXPECT_STREQ(Attribute(answer, "TaxDishType").attribute("type").value(), "vqenum-TVQ7MenuItemUsual-TaxDishType");
  pugi::xml_node type =
      Schema(answer).find_child_by_attribute("xs:simpleType", "name", "vqenum-TVQ7MenuItemUsual-TaxDishType");
  EXPECT_EQ(type.attribute("vq:customenumid").as_int(), MakeRefLinkIdent(kMenuItemsRefNo, 3));
  EXPECT_STREQ(type.child("xs:restriction").attribute("base").value(), "xs:integer");
  EXPECT_STREQ(Attribute(answer, "Instruct").attribute("type").value(), "memoedit");
}

TEST_F(ReferenceSchemeCall, ARoleListsTheRightsOfARightsGroupAsItsLongSet) {
  auto* rights = RegisterLoaded<TRights>(kRightsRefNo, "RIGHTS");
  auto right = [&](int32_t ident, const char* name, int32_t group) {
    auto* r = static_cast<TRight*>(rights->CreateItem(ident));
    r->FName = dynstr040(name);
    r->FRightsGroup = TLinkToRightsGroup(group);
  };
  right(1, "Loose", 0);  // in no rights group: never an element
  right(2, "Open till", 3);
  right(7, "Void receipt", 3);
  auto doc = TColl2XSD::Generate(TRole::StaticClass(), {});
  pugi::xml_node schema = doc->child("xs:schema");
  pugi::xml_node sequence = schema.child("xs:element").child("xs:complexType").child("xs:sequence");
  pugi::xml_node declared = sequence.find_child_by_attribute("xs:element", "name", "Rights");
  EXPECT_STREQ(declared.attribute("type").value(), "vqset-TRole-Rights");
  pugi::xml_node set = schema.find_child_by_attribute("xs:complexType", "name", "vqset-TRole-Rights");
  pugi::xml_node item = set.child("xs:sequence").child("xs:element");
  EXPECT_STREQ(item.attribute("name").value(), "Item");
  EXPECT_STREQ(item.attribute("type").value(), "vqset-TRole-Rights-Item");
  EXPECT_STREQ(item.attribute("minOccurs").value(), "0");
  EXPECT_STREQ(item.attribute("maxOccurs").value(), "unbounded");
  pugi::xml_node items = schema.find_child_by_attribute("xs:simpleType", "name", "vqset-TRole-Rights-Item");
  EXPECT_STREQ(items.child("xs:restriction").attribute("base").value(), "xs:normalizedString");
  std::string listed;
  for (pugi::xml_node e : items.child("xs:restriction").children("xs:enumeration"))
    listed += std::string(e.attribute("value").value()) + "=" +
              e.child("xs:annotation").find_child_by_attribute("source", "name").text().get() + ";";
  EXPECT_EQ(listed, "2=Open till;7=Void receipt;");
  // Operations and privileges are not loaded here: their long sets get no named type.
  EXPECT_FALSE(schema.find_child_by_attribute("xs:complexType", "name", "vqset-TRole-OpRights"));
  EXPECT_FALSE(sequence.find_child_by_attribute("xs:element", "name", "OpRights"));
}

TEST_F(ReferenceSchemeCall, OperationRightsListOnlyActiveAccessControlledOperationsWithARight) {
  auto* operations = RegisterLoaded<TVQ7Operations>(kOperationsRefNo, "OPERATIONS");
  struct Op {
    int32_t ident;
    int16_t right;
    bool accessControl;
    TRecordStatus status;
  };
  const Op ops[] = {{501, 12, true, rsActive},   // listed
                    {502, 0, true, rsActive},    // no right number
                    {503, 13, false, rsActive},  // not access-controlled
                    {504, 14, true, rsInactive},
                    {505, 40, true, rsActive}};
  for (const Op& o : ops) {
    auto* op = static_cast<TVQ7Operation*>(operations->CreateItem(o.ident));
    op->FRight = o.right;
    if (o.accessControl) op->FFlags.Include(ofAccessControl);
    op->FStatus = o.status;
  }
  std::unique_ptr<TLongSetInfo> info = TLongSetInfoList::Instance().Find(TRole::StaticClass(), "OpRights");
  ASSERT_TRUE(info);
  std::vector<int32_t> idents;
  for (const TLongSetItemData& d : info->GetItems(nullptr)) idents.push_back(d.Ident);
  EXPECT_EQ(idents, (std::vector<int32_t>{501, 505}));
  // The text of an element names its operation; the bit is the operation's right.
  EXPECT_EQ(info->ValueFromText("505"), 40);
  EXPECT_THROW(info->ValueFromText("x"), EConvertError);
  EXPECT_ANY_THROW(info->ValueFromText("999"));
  // A role whose set holds right 40 only.
  TRole role;
  role.GetOpRights()->Include(40);
  idents.clear();
  for (const TLongSetItemData& d : info->GetItems(&role)) idents.push_back(d.Ident);
  EXPECT_EQ(idents, (std::vector<int32_t>{505}));
  EXPECT_FALSE(TLongSetInfoList::Instance().Find(TRole::StaticClass(), "Name"));
}

TEST_F(ReferenceSchemeCall, FailsForAMissingCollectionABadFlagAndAnythingButXML) {
  pugi::xml_document answer;
  int32_t inner = 0;
  EXPECT_FALSE(Call("<Request/>", answer, &inner));
  EXPECT_EQ(inner, 405);
  EXPECT_FALSE(Call("<Request RefName=\"NOSUCH\"/>", answer));
  EXPECT_FALSE(Call("<Request RefName=\"MENUITEMS\" DateTimeKludge=\"maybe\"/>", answer));
  EXPECT_FALSE(Call("not a document", answer));
  TRPCResults results;
  EXPECT_THROW(RPCExecChecked("B", kRPCGetReferenceScheme, {}, results, 5000), ERPCRunCdeclException);
}

}  // namespace
}  // namespace vq::test
