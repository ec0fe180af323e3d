// vq7-xmlq over a copy of the demo chain's references database: requests and
// the answers the tool writes, with the collections offered as XML and the
// forbidden-command parameter set in the copy.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "core/data/lzw.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7XMLQ_PATH[];
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

std::string RunCommand(const std::string& command) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
  pclose(p);
  return out;
}

void Sql(const std::string& file, const std::string& statement) {
  const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
  driver.OpenDBAlias(file, "", "xmlqtest");
  driver.executeCommand("xmlqtest", statement, {});
  driver.CloseDBAlias("xmlqtest");
}

// One demo folder for the program; each database copy is the test's own.
class XmlqTool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo_ = new TTempFolder("xmlq");
    std::string out;
    InitDemoFolder(VQ7REFSERV_PATH, demo_->File("demo"), out);
    ASSERT_TRUE(std::filesystem::exists(demo_->File("demo/data/vq7.sqlite"))) << out;
  }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }

  // A copy of the demo database; offer: the SQL condition on REFTABLES
  // whose collections are offered as XML.
  std::string Copy(const std::string& name, const std::string& offer) {
    const std::string file = folder_.File(name);
    std::filesystem::copy_file(demo_->File("demo/data/vq7.sqlite"), file);
    Sql(file, "UPDATE [REFTABLES] SET [XMLEXPORT] = CASE WHEN " + offer + " THEN 1 ELSE 0 END");
    return file;
  }

  struct TAnswer {
    std::string Text;
    pugi::xml_document Document;
    pugi::xml_node Root() const { return Document.child("VQ7QueryResult"); }
    std::string Attr(const char* name) const { return Root().attribute(name).value(); }
  };

  void Ask(const std::string& database, const std::string& request, TAnswer& answer) {
    const std::string file = folder_.File("request.xml");
    std::ofstream(file, std::ios::binary) << request;
    answer.Text = RunCommand(environment_ + std::string(VQ7XMLQ_PATH) + " '" + database + "' < '" + file + "'");
    ASSERT_TRUE(answer.Document.load_string(answer.Text.c_str())) << answer.Text;
  }

  static TTempFolder* demo_;
  TTempFolder folder_{"xmlq-case"};
  std::string environment_;  // put before the tool's command line
};

TTempFolder* XmlqTool::demo_ = nullptr;

std::string ResultNames(const pugi::xml_node& root) {
  std::string names;
  for (pugi::xml_node r : root.children("CommandResult")) names += std::string(r.attribute("CMD").value()) + ";";
  return names;
}

TEST_F(XmlqTool, ProtocolCasesOverTheDemoData) {
  const std::string db = Copy("all.sqlite", "1 = 1");
  struct Case {
    const char* request;
    const char* status;
    const char* errorText;
    const char* errorNumber;
    const char* processed;
    const char* results;  // CMD of each CommandResult kept
  };
  const Case cases[] = {
      {"", "Query Parse Error", "Empty input XML", "", "", ""},
      {"<VQ7Query><VQ7Command CMD=\"GetSystemInfo\"/><VQ7Command CMD=\"NoSuchCommand\"/></VQ7Query>",
       "Bad Query Parameters", "Unknown command NoSuchCommand", "", "0", "NoSuchCommand;"},
      {"<VQ7Query><VQ7Command CMD=\"getsysteminfo\"/></VQ7Query>", "Bad Query Parameters",
       "Unknown command getsysteminfo", "", "0", "getsysteminfo;"},
      {"<VQ7Query><VQ7Command CMD=\"GetRefList\"/><VQ7Command2 CMD=\"GetSystemInfo\"/>"
       "<VQ7Command2 CMD=\"GetFunctions\"/></VQ7Query>",
       "Ok", "", "", "2", "GetSystemInfo;GetFunctions;"},
      {"<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"NOSUCHCOLLECTION\"/></VQ7Query>", "Query Executing Error",
       "Reference collection NOSUCHCOLLECTION is not found.", "405", "0", ""},
      {"<VQ7Query><VQ7CMD CMD=\"GetRefData\"/></VQ7Query>", "Query Executing Error",
       "Attribute \"VQ7CMD/@RefName\" is not found", "3485", "0", ""},
      {"<VQ7Query><VQ7CMD CMD=\"GetItemBlob\" RefName=\"MENUITEMS\"/></VQ7Query>", "Query Executing Error",
       "Attribute \"VQ7CMD/@RefItemIdent\" is not found", "3485", "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    TAnswer a;
    Ask(db, c.request, a);
    EXPECT_EQ(a.Attr("Status"), c.status) << a.Text;
    EXPECT_EQ(a.Attr("ErrorText"), c.errorText);
    EXPECT_EQ(a.Attr("VQ7ErrorN"), c.errorNumber);
    EXPECT_EQ(a.Attr("Processed"), c.processed);
    EXPECT_EQ(ResultNames(a.Root()), c.results);
    EXPECT_EQ(a.Attr("NetName"), "VQ7XMLQ");
  }
}

TEST_F(XmlqTool, ReadingCommandsAnswerWhatTheDatabaseHolds) {
  const std::string db = Copy("some.sqlite", "[SIFR] % 2 = 0");
  TAnswer list;
  Ask(db, "<VQ7Query><VQ7CMD CMD=\"GetRefList\"/></VQ7Query>", list);
  pugi::xml_node refs = list.Root().child("VQ7RefList");
  const int offered = static_cast<int>(refs.select_nodes("VQ7Reference").size());
  EXPECT_GT(offered, 0) << list.Text;
  EXPECT_EQ(refs.attribute("Count").as_int(), offered);

  const std::string all = Copy("all.sqlite", "1 = 1");
  TAnswer full;
  Ask(all, "<VQ7Query><VQ7CMD CMD=\"GetRefList\"/></VQ7Query>", full);
  EXPECT_GT(full.Root().child("VQ7RefList").attribute("Count").as_int(), offered);
  pugi::xml_node menu = full.Root().child("VQ7RefList").find_child_by_attribute("RefName", "MENUITEMS");
  ASSERT_TRUE(menu) << full.Text;
  EXPECT_EQ(std::string(menu.first_attribute().name()), "RefName");
  EXPECT_EQ(std::string(menu.first_attribute().next_attribute().name()), "Count");

  TAnswer data;
  Ask(all, "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\"/></VQ7Query>", data);
  pugi::xml_node ref = data.Root().child("VQ7Reference");
  EXPECT_EQ(std::string(ref.attribute("DataVersion").value()), menu.attribute("DataVersion").value()) << data.Text;
  EXPECT_EQ(static_cast<int>(ref.child("Items").select_nodes("Item").size()), menu.attribute("Count").as_int());

  TAnswer functions;
  Ask(all, "<VQ7Query><VQ7CMD CMD=\"GetFunctions\"/></VQ7Query>", functions);
  std::string names;
  for (pugi::xml_node q : functions.Root().children("Query")) {
    names += std::string(q.attribute("name").value()) + ";";
    EXPECT_FALSE(q.attribute("deprecated"));
  }
  EXPECT_EQ(names, "GetFunctions;GetItemBlob;GetRefData;GetRefItemBlob;GetRefList;");
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

// A stored picture asked for unpacked is unpacked only up to the most a blob
// may take (64 MiB): a bomb of 50 KB is refused with a clear error, not
// unpacked into the answer.
TEST_F(XmlqTool, AnUnpackedBlobPastItsBoundIsRefused) {
  const std::string db = Copy("blobs.sqlite", "[SIFR] = 56");
  std::string small, bomb;
  ASSERT_EQ(LZWCompressBytes(std::string(1000, 'p'), small), kLZWOk);
  ASSERT_EQ(LZWCompressBytes(std::string((size_t(64) << 20) + 1, '\0'), bomb), kLZWOk);
  Sql(db, "UPDATE [HALLPLANS] SET [HALLPLANIMAGE24] = X'" + Hex(small) + "' WHERE [SIFR] = 1");
  Sql(db, "UPDATE [HALLPLANS] SET [HALLPLANIMAGE24] = X'" + Hex(bomb) + "' WHERE [SIFR] = 2");
  auto ask = [&](int ident, TAnswer& answer) {
    Ask(db,
        "<VQ7Query><VQ7CMD CMD=\"GetItemBlob\" RefName=\"HALLPLANS\" RefItemIdent=\"" + std::to_string(ident) +
            "\" RefBlobName=\"HALLPLANIMAGE24\" UnpackedBlob=\"1\" EncodeBase64=\"0\"/></VQ7Query>",
        answer);
  };
  TAnswer fits, refused;
  ask(1, fits);
  EXPECT_EQ(fits.Attr("Status"), "Ok") << fits.Text;
  EXPECT_EQ(std::string(fits.Root().text().get()), std::string(1000, 'p'));
  ask(2, refused);
  EXPECT_EQ(refused.Attr("Status"), "Query Executing Error");
  EXPECT_EQ(refused.Attr("ErrorText"), "Blob HALLPLANIMAGE24 unpacks to more than 67108864 bytes");
  EXPECT_LT(refused.Text.size(), 4096u);
}

// Names of the menu items GetRefData writes with the filter given (an
// empty filter writes them all); the classifier's root item has no name.
std::vector<std::string> MenuNames(const pugi::xml_node& root) {
  std::vector<std::string> names;
  for (pugi::xml_node item : root.child("VQ7Reference").child("Items").children("Item"))
    if (*item.attribute("Name").value() != 0) names.push_back(item.attribute("Name").value());
  return names;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool Has(const std::string& name, const char* part) { return Lower(name).find(part) != std::string::npos; }

TEST_F(XmlqTool, PropertyFilterSelectsMenuItems) {
  const std::string db = Copy("filter.sqlite", "1 = 1");
  auto ask = [&](const std::string& filters, TAnswer& a) {
    Ask(db,
        "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\" PropMask=\"*\"><PROPFILTERS>" + filters +
            "</PROPFILTERS></VQ7CMD></VQ7Query>",
        a);
  };
  TAnswer all;
  ask("", all);
  const std::vector<std::string> everything = MenuNames(all.Root());
  ASSERT_GT(everything.size(), 50u) << all.Text;
  struct Case {
    const char* filters;
    std::function<bool(const std::string&)> expected;
  };
  const Case cases[] = {
      {"<PROPFILTER Name=\"Name\" Substring=\"(HALF)\"/>", [](const std::string& n) { return Has(n, "(half)"); }},
      // The dot is a dot: "Garlic bread" does not match.
      {"<PROPFILTER Name=\"Name\" Substring=\"c.b\"/>", [](const std::string& n) { return Has(n, "c.b"); }},
      {"<PROPFILTER Kind=\"xor\"><PROPFILTER Name=\"Name\" Substring=\"soup\"/>"
       "<PROPFILTER Name=\"Name\" Substring=\"bowl\"/></PROPFILTER>",
       [](const std::string& n) { return Has(n, "soup") != Has(n, "bowl"); }},
      {"<PROPFILTER Kind=\"And\"><PROPFILTER Name=\"Name\" Substring=\"soup\"/>"
       "<PROPFILTER Name=\"Name\" Substring=\"vegan\"/></PROPFILTER>",
       [](const std::string& n) { return Has(n, "soup") && Has(n, "vegan"); }},
      {"<PROPFILTER Kind=\"neither\"><PROPFILTER Name=\"Name\" Substring=\"nachos\"/>"
       "<PROPFILTER Name=\"Name\" Substring=\"calamari\"/></PROPFILTER>",
       [](const std::string& n) { return Has(n, "nachos") || Has(n, "calamari"); }},
      {"<PROPFILTER Name=\"Name\" Value=\"Nachos\"/>", [](const std::string& n) { return n == "Nachos"; }},
      {"<PROPFILTER Name=\"Name\" Value=\"^Garlic\" Masked=\"1\"/><PROPFILTER Name=\"Name\" Substring=\"two\"/>",
       [](const std::string& n) { return n.rfind("Garlic", 0) == 0 && Has(n, "two"); }},
      {"<PROPFILTER Name=\"NoSuchProperty\" Value=\"1\"/>", [](const std::string&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filters);
    std::vector<std::string> expected;
    for (const std::string& n : everything)
      if (c.expected(n)) expected.push_back(n);
    TAnswer a;
    ask(c.filters, a);
    EXPECT_EQ(a.Attr("Status"), "Ok") << a.Text;
    EXPECT_EQ(MenuNames(a.Root()), expected);
  }

  TAnswer set;
  ask("<PROPFILTER Name=\"Flags\" Value=\"x\" Masked=\"true\"/>", set);
  EXPECT_EQ(set.Attr("Status"), "Query Executing Error") << set.Text;
  EXPECT_EQ(set.Attr("ErrorText"), "Can't search for value by mask in [Set] type of property");
  TAnswer nameless;
  ask("<PROPFILTER Value=\"x\"/>", nameless);
  EXPECT_EQ(nameless.Attr("VQ7ErrorN"), "3485") << nameless.Text;
  EXPECT_EQ(nameless.Attr("ErrorText"), "Attribute \"PROPFILTER/@Name\" is not found");
}

// A date-time property is filtered by a number of milliseconds or by an XML
// date-time text (within one second; a zone is moved to local time), and its
// masked text is the XML form of the value.
TEST_F(XmlqTool, PropertyFilterReadsXmlDates) {
  const std::string db = Copy("dates.sqlite", "1 = 1");
  Sql(db, "UPDATE [RESTAURANTS] SET [OpeningDate] = '2024-05-17T10:30:00.000' WHERE [SIFR] = 1");
  Sql(db, "UPDATE [RESTAURANTS] SET [OpeningDate] = '2024-05-18T00:00:00.000' WHERE [SIFR] = 3");
  environment_ = "TZ=UTC ";
  struct Case {
    const char* filter;
    const char* idents;  // of the restaurants written
  };
  const Case cases[] = {
      {"Value=\"3925103400000\"", "1;"},
      {"Value=\"2024-05-17T10:30:00\"", "1;"},
      {"Value=\"2024-05-17T10:30:00.75\"", "1;"},
      {"Value=\"2024-05-17T10:30:00Z\"", "1;"},
      {"Value=\"2024-05-17T12:30:00+02:00\"", "1;"},
      {"Value=\"2024-05-17T10:30:02\"", ""},
      {"Value=\"2024-05-17\"", ""},
      {"Value=\"2024-05-18\"", "3;"},
      {"Value=\"2024-05-18T00:00:00-00:00\"", "3;"},
      {"Value=\"17.05.2024\"", ""},
      {"Value=\"2024-13-01\"", ""},
      {"Value=\"2024-05-17T10:30\"", ""},
      {"Value=\"^2024-05-1[78]T\" Masked=\"1\"", "1;3;"},
      {"Substring=\"05-17T10:30:00.000\"", "1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    TAnswer a;
    Ask(db,
        std::string("<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"RESTAURANTS\"><PROPFILTERS>"
                    "<PROPFILTER Name=\"OpeningDate\" ") +
            c.filter + "/></PROPFILTERS></VQ7CMD></VQ7Query>",
        a);
    EXPECT_EQ(a.Attr("Status"), "Ok") << a.Text;
    std::string idents;
    for (pugi::xml_node item : a.Root().child("VQ7Reference").child("Items").children("Item"))
      if (item.attribute("Ident").as_int() != 0) idents += std::string(item.attribute("Ident").value()) + ";";
    EXPECT_EQ(idents, c.idents);
  }
}

TEST_F(XmlqTool, OneItemByIdentWinsOverGUID) {
  const std::string db = Copy("item.sqlite", "1 = 1");
  TAnswer found;
  Ask(db,
      "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\"><PROPFILTERS>"
      "<PROPFILTER Name=\"Name\" Value=\"Nachos\"/></PROPFILTERS></VQ7CMD></VQ7Query>",
      found);
  const std::string ident = found.Root().child("VQ7Reference").child("Items").child("Item").attribute("Ident").value();
  ASSERT_FALSE(ident.empty()) << found.Text;

  TAnswer one;
  Ask(db,
      "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\" RefItemIdent=\"" + ident +
          "\" RefItemGUID=\"{00000000-0000-0000-0000-000000000000}\"/></VQ7Query>",
      one);
  EXPECT_EQ(one.Attr("Status"), "Ok") << one.Text;
  EXPECT_EQ(MenuNames(one.Root()), std::vector<std::string>{"Nachos"});

  TAnswer missing;
  Ask(db, "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\" RefItemIdent=\"987654\"/></VQ7Query>", missing);
  EXPECT_EQ(missing.Attr("Status"), "Query Executing Error");
  EXPECT_EQ(missing.Attr("ErrorText"), "Item 987654 in collection MENUITEMS is not found.");
  EXPECT_EQ(missing.Attr("VQ7ErrorN"), "406");

  TAnswer guid;
  Ask(db, "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\" RefItemGUID=\"{no}\"/></VQ7Query>", guid);
  EXPECT_EQ(guid.Attr("Status"), "Bad Query Parameters");
  EXPECT_EQ(guid.Attr("ErrorText"), "No item with GUID {no} in MENUITEMS");
}

TEST_F(XmlqTool, WritingOptionsShapeTheItem) {
  const std::string db = Copy("options.sqlite", "1 = 1");
  auto item = [&](const std::string& options, TAnswer& a) {
    Ask(db,
        "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\" RefItemIdent=\"10\" " + options + "/></VQ7Query>",
        a);
    return a.Root().child("VQ7Reference").child("Items").child("Item");
  };
  auto linkAttributes = [](const pugi::xml_node& n) {
    int count = 0;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
      count += std::string(a.name()).find('-') != std::string::npos;
    return count;
  };
  TAnswer plainAnswer, enumsAnswer, macroAnswer, tagsAnswer, listAnswer;
  const pugi::xml_node plain = item("", plainAnswer);
  ASSERT_TRUE(plain) << plainAnswer.Text;
  EXPECT_EQ(std::string(plain.attribute("Status").value()), "rsActive");
  EXPECT_EQ(std::string(plain.attribute("ActiveHierarchy").value()), "true");
  EXPECT_EQ(linkAttributes(plain), 0);

  const pugi::xml_node numbers = item("IgnoreEnums=\"1\"", enumsAnswer);
  EXPECT_EQ(std::string(numbers.attribute("Status").value()), "3");
  EXPECT_EQ(std::string(numbers.attribute("ActiveHierarchy").value()), "1");

  // Link properties ("tag^ident", written with "-") only with WithMacroProp.
  const pugi::xml_node macro = item("WithMacroProp=\"true\"", macroAnswer);
  EXPECT_GT(linkAttributes(macro), 0) << macroAnswer.Text;

  const pugi::xml_node tags = item("MacroPropTags=\"1\"", tagsAnswer);
  EXPECT_EQ(linkAttributes(tags), 0);
  EXPECT_TRUE(tags.child("PropDEVICES").child("Property")) << tagsAnswer.Text;
  const pugi::xml_node list = item("MacroPropTags=\"1\" WithoutTagNames=\"1\"", listAnswer);
  EXPECT_FALSE(list.child("PropDEVICES"));
  EXPECT_TRUE(list.child("PropList").child("Property")) << listAnswer.Text;
}

// Every RIChildItems element as "parent>Class#ident,...", "|" between them;
// the parent is the collection's name or the item's ident.
std::string ChildItems(const pugi::xml_node& node) {
  std::string out;
  for (pugi::xml_node n : node.children()) {
    if (std::string(n.name()) == "RIChildItems") {
      const pugi::xml_attribute ident = node.attribute("Ident");
      out += std::string(out.empty() ? "" : "|") + (ident ? ident.value() : node.attribute("Name").value()) + ">";
      std::string list;
      for (pugi::xml_node c : n.children())
        list += std::string(list.empty() ? "" : ",") + c.name() + "#" + c.attribute("Ident").value();
      out += list;
      continue;
    }
    const std::string inner = ChildItems(n);
    if (!inner.empty()) out += (out.empty() ? "" : "|") + inner;
  }
  return out;
}

TEST_F(XmlqTool, ChildItemsAndDefaultsFollowTheirOptions) {
  const std::string db = Copy("children.sqlite", "1 = 1");
  struct Case {
    const char* collection;
    const char* mode;
    const char* children;
  };
  const Case cases[] = {
      {"RESTAURANTS", "0", ""},
      // The collection gets its root's children, so its items repeat none.
      {"RESTAURANTS", "1", "RESTAURANTS>TVQ7Restaurant#1,TVQ7Restaurant#3,TVQ7Restaurant#4,TVQ7Restaurant#5"},
      {"RESTAURANTS", "7", "RESTAURANTS>TVQ7Restaurant#1,TVQ7Restaurant#3,TVQ7Restaurant#4,TVQ7Restaurant#5"},
      {"RESTAURANTS", "2",
       "1>TCashGroup#1,TCashGroup#3,TCashGroup#9,THallPlan#1,THallPlan#2,TServingPosition#1,TRole#11,TRole#12,TRole#13,"
       "TRole#100008|"
       "5>TCashGroup#2,THallPlan#3,THallPlan#4,TServingPosition#2,TRole#21,TRole#22"},
      // Roles hold employees, another collection: none of the same one.
      {"ROLES", "1", ""},
      {"ROLES", "2",
       "11>TEmployee#1|12>TEmployee#100,TEmployee#102|13>TEmployee#10|22>TEmployee#101,TEmployee#103|"
       "100008>TEmployee#110"},
      // Each child once, though two helpers of the classifier serve it.
      {"CATEGLIST", "1",
       "CATEGLIST>TCategListItem#1,TCategListItem#2,TCategListItem#3,TCategListItem#4,TCategListItem#5,"
       "TCategListItem#6,TCategListItem#7,TCategListItem#8"},
  };
  for (const Case& c : cases) {
    TAnswer a;
    Ask(db,
        std::string("<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"") + c.collection + "\" WithChildItems=\"" +
            c.mode + "\"/></VQ7Query>",
        a);
    EXPECT_EQ(a.Attr("Status"), "Ok") << a.Text.substr(0, 400);
    EXPECT_EQ(ChildItems(a.Root()), c.children) << c.collection << " " << c.mode;
  }

  TAnswer range;
  Ask(db, "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"ROLES\" WithChildItems=\"4294967298\"/></VQ7Query>", range);
  EXPECT_EQ(range.Attr("ErrorText"), "WithChildItems is out of range");

  // Empty texts are defaults: left out of one item only when asked.
  TAnswer all, lean;
  Ask(db, "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\" RefItemIdent=\"10\"/></VQ7Query>", all);
  Ask(db,
      "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\" RefItemIdent=\"10\" "
      "IgnoreDefaults=\"true\"/></VQ7Query>",
      lean);
  const pugi::xml_node full = all.Root().child("VQ7Reference").child("Items").child("Item");
  const pugi::xml_node trimmed = lean.Root().child("VQ7Reference").child("Items").child("Item");
  EXPECT_TRUE(full.attribute("ShortName")) << all.Text;
  EXPECT_FALSE(trimmed.attribute("ShortName")) << lean.Text;
  EXPECT_STREQ(trimmed.attribute("Ident").value(), "10");
  EXPECT_STREQ(trimmed.attribute("Name").value(), full.attribute("Name").value());
}

TEST_F(XmlqTool, ChildItemsOfAPriorityCollectionFollowItsOrder) {
  // Modifiers are kept in SortNum order: turned round, their idents run backwards.
  const std::string db = Copy("priority.sqlite", "1 = 1");
  Sql(db, "UPDATE [MODIFIERS] SET [SortNum] = 1000 - [SortNum]");
  TAnswer a;
  Ask(db, "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MODIGROUPS\" WithChildItems=\"2\"/></VQ7Query>", a);
  const std::string children = ChildItems(a.Root());
  EXPECT_EQ(children.substr(0, children.find('|')),
            "1>TModifier#6,TModifier#5,TModifier#4,TModifier#3,TModifier#2,TModifier#1")
      << children;
}

TEST_F(XmlqTool, ForbiddenCommandsComeFromTheSystemParameter) {
  const std::string db = Copy("forbidding.sqlite", "1 = 1");
  Sql(db, "INSERT INTO [PARAMETERS] ([SIFR], [Name], [StringValue]) VALUES (357, 'XML', 'GetRefList, getrefdata')");
  for (const char* command : {"GetRefList", "GetRefData"}) {
    SCOPED_TRACE(command);
    TAnswer a;
    Ask(db, std::string("<VQ7Query><VQ7CMD CMD=\"") + command + "\" RefName=\"MENUITEMS\"/></VQ7Query>", a);
    EXPECT_EQ(a.Attr("Status"), "Query Executing Error") << a.Text;
    EXPECT_EQ(a.Attr("ErrorText"), std::string("Forbidden XML-command \"") + command + "\"");
    EXPECT_EQ(a.Attr("VQ7ErrorN"), "2010");
    EXPECT_FALSE(a.Root().attribute("CMD"));
  }
  TAnswer allowed;
  Ask(db, "<VQ7Query><VQ7CMD CMD=\"GetFunctions\"/></VQ7Query>", allowed);
  EXPECT_EQ(allowed.Attr("Status"), "Ok") << allowed.Text;
}

// The global shifts and their statistics stand outside the load order; the
// tool loads them as the server does instead of waiting for them in vain.
TEST_F(XmlqTool, CollectionsOutsideTheLoadOrderAnswer) {
  const std::string db = Copy("shifts.sqlite", "1 = 1");
  const struct {
    const char* collection;
    const char* options;
    const char* className;
  } cases[] = {
      {"GLOBALSHIFTS", "", "TGlobalShifts"},
      {"GLOBALSHIFTS", "WithChildItems=\"1\" IgnoreEnums=\"1\"", "TGlobalShifts"},
      {"GLOBALSHIFTSTATS", "", "TGlobalShiftStats"},
      {"GLOBALSHIFTSTATS", "PropMask=\"*\"", "TGlobalShiftStats"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.collection) + " " + c.options);
    TAnswer a;
    Ask(db,
        std::string("<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"") + c.collection + "\" " + c.options +
            "/></VQ7Query>",
        a);
    EXPECT_EQ(a.Attr("Status"), "Ok") << a.Text;
    EXPECT_EQ(a.Attr("ErrorText"), "");
    const pugi::xml_node ref = a.Root().child("VQ7Reference");
    EXPECT_STREQ(ref.attribute("Name").value(), c.collection);
    EXPECT_STREQ(ref.attribute("ClassName").value(), c.className);
    EXPECT_TRUE(ref.child("Items"));
  }
  TAnswer list;
  Ask(db, "<VQ7Query><VQ7CMD CMD=\"GetRefList\"/></VQ7Query>", list);
  for (const char* name : {"GLOBALSHIFTS", "GLOBALSHIFTSTATS"})
    EXPECT_TRUE(list.Root().child("VQ7RefList").find_child_by_attribute("RefName", name)) << name << list.Text;
}

}  // namespace
}  // namespace vq::test
