// The cube's SQL editors: field definitions read from a query, what an
// unchanged or cancelled editor keeps, the server's generated query, and
// the question before the fields a query adds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/olap/olapitems.h"
#include "olap/editors/sqlscriptform.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

// A server that answers from the test and remembers the queries it saw.
class TFakeCubeSQL final : public ICubeSQLServer {
 public:
  std::string GeneratedQuery(int32_t cube) override {
    ++generated;
    return "SELECT * FROM CUBE" + std::to_string(cube);
  }
  std::string AddedFields(int32_t, const std::string& query) override {
    sent.push_back(query);
    return answer;
  }
  int generated = 0;
  std::vector<std::string> sent;
  std::string answer;
};

TEST(SQLFieldDefines, DefineBlocksAreReadAndEveryCommentRemoved) {
  struct Case {
    const char* text;
    std::vector<std::string> defines;  // name, type number, reference
    const char* stripped;
  } cases[] = {
      {"SELECT A, B FROM T /* DEFINE:\r\n a = ftInteger;\r\n b=Waiters:Name;\r\n*/ WHERE 1=1",
       {"A", "3", "", "B", "0", "Waiters:Name"},
       "SELECT A, B FROM T  WHERE 1=1"},
      {"/*define:\nX=ftFloat;\n*/SELECT X", {"X", "6", ""}, "SELECT X"},
      {"SELECT 1 /* just a note\nY=ftInteger; */", {}, "SELECT 1 "},
      {"SELECT 2 /* DEFINE:\nZ=notatype;\n*/", {}, "SELECT 2 "},
      {"SELECT 3 /* DEFINE:\nW=ftString;", {"W", "1", ""}, "SELECT 3 "},
      {"<query><define name=\"q\" type=\"ftCurrency\"/><SQL>SELECT Q /* c */</SQL></query>",
       {"Q", "7", ""},
       "<query><define name=\"q\" type=\"ftCurrency\"/><SQL>SELECT Q </SQL></query>"},
  };
  for (const Case& c : cases) {
    std::vector<TSQLFieldDefine> defines;
    std::string stripped;
    ReadSQLFieldDefines(c.text, defines, stripped);
    std::vector<std::string> flat;
    for (const auto& d : defines) flat.insert(flat.end(), {d.Name, std::to_string(d.Type), d.Reference});
    EXPECT_EQ(flat, c.defines) << c.text;
    EXPECT_EQ(stripped, c.stripped) << c.text;
  }
  EXPECT_EQ(FieldTypeCaption(3), "Integer Field");
  EXPECT_EQ(FieldTypeCaption(37), "ftFMTBcd");
}

TEST(SQLScriptEditor, AnUnchangedTextOrCloseKeepsNothing) {
  TScriptedContext context;
  TFakeCubeSQL server;
  Tvq7OlapCube cube(5);
  TSQLScriptModel query(&cube, true, server);
  EXPECT_EQ(query.Text, "SELECT * FROM CUBE5") << "no stored query: the server's";
  EXPECT_TRUE(query.CloseQuery(true));
  EXPECT_FALSE(query.Changed());
  EXPECT_TRUE(server.sent.empty());
  query.Text = "SELECT 1";
  EXPECT_TRUE(query.CloseQuery(false));
  EXPECT_FALSE(query.Changed()) << "Close";
  query.Text = "junk";
  query.Generate();
  EXPECT_EQ(query.Text, "SELECT * FROM CUBE5");
  EXPECT_EQ(server.generated, 2);

  TSQLScriptModel script(&cube, false, server);
  EXPECT_EQ(script.Text, "");
  EXPECT_EQ(server.generated, 2) << "the script asks nothing";
  script.Text = "UPDATE T SET A = 1";
  EXPECT_TRUE(script.CloseQuery(true));
  EXPECT_TRUE(script.Changed());
}

TEST(SQLScriptEditor, NoToTheAddedFieldsStoresNothingButCloses) {
  TScriptedContext context;
  TFakeCubeSQL server;
  server.answer = std::string(1, char(3)) + "QNT," + std::string(1, char(1)) + "WAITER";
  Tvq7OlapCube cube(5);
  TSQLScriptModel query(&cube, true, server);
  query.Text = "#DEFINE TBL SALES\r\nSELECT QNT, WAITER FROM TBL /* DEFINE:\r\nQNT=ftFloat;\r\n*/";
  context.Dialogs.AnswerYesNo(false);
  EXPECT_TRUE(query.CloseQuery(true));
  ASSERT_EQ(server.sent.size(), 1u);
  EXPECT_EQ(server.sent[0].find("/*"), std::string::npos) << "comments are not sent";
  EXPECT_NE(server.sent[0].find("FROM SALES"), std::string::npos) << "the macros are expanded";
  ASSERT_EQ(context.Dialogs.Questions().size(), 1u);
  EXPECT_EQ(context.Dialogs.Questions()[0],
            "Following fields will be added to cube structure:\r\n\r\nQNT\t\tFloat Field\r\nWAITER\t\tString "
            "Field\r\n\r\nDo you want to continue?");
  EXPECT_EQ(cube.GetFields()->GetCount(), 0);
}

}  // namespace
}  // namespace vq::test
