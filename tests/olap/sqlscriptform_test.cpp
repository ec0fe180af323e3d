// The cube's SQL editors: field definitions read from a query, what an
// unchanged or cancelled editor keeps, the server's generated query, and
// the question before the fields a query adds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/utf8.h"
#include "domain/olap/olapitems.h"
#include "olap/editors/sqlscriptform.h"
#include "reffixture.h"
#include "refs/items/refregistry.h"
#include "refs/storage/memprovider.h"
#include "rtl/scopeguard.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/vqapplication.h"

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
  TSQLScriptModel query(&cube, true, server, ProgramDialogs());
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

  TSQLScriptModel script(&cube, false, server, ProgramDialogs());
  EXPECT_EQ(script.Text, "");
  EXPECT_EQ(server.generated, 2) << "the script asks nothing";
  script.Text = "UPDATE T SET A = 1";
  EXPECT_TRUE(script.CloseQuery(true));
  EXPECT_TRUE(script.Changed());
}

// The SQL editor keeps its window's placement for the next one, in
// "user.ini" under the prefix the code editors share.
TEST(SQLScriptEditor, TheWindowKeepsItsPlacementForTheNextOne) {
  EnsureApplication();
  TScriptedContext context;
  TTempFolder folder{"sqlstore"};
  const std::string saved = StoreBaseFolder();
  SetStoreBaseFolder(folder.Path());
  ScopeExit back([&saved] {
    FlushSharedIniImage();
    SetStoreBaseFolder(saved);
  });
  TFakeCubeSQL server;
  Tvq7OlapCube cube(5);
  TSQLScriptModel query(&cube, true, server, ProgramDialogs());
  const QRect placed(90, 70, 700, 520);
  QRect shown;
  const auto run = [&](const std::function<void(QWidget*)>& act) {
    QTimer::singleShot(0, [&act] {
      if (QWidget* window = QApplication::activeModalWidget()) {
        act(window);
        window->close();
      }
    });
    ShowSQLScript(query);
  };
  run([&](QWidget* window) { window->setGeometry(placed); });
  FlushSharedIniImage();
  std::ifstream in(std::filesystem::path(folder.Path()) / "user.ini");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[TfmMcrScript.fmSQLScript: "), std::string::npos) << text.str();
  run([&](QWidget* window) { shown = window->geometry(); });
  EXPECT_EQ(shown, placed);
}

TEST(SQLScriptEditor, NoToTheAddedFieldsStoresNothingButCloses) {
  TScriptedContext context;
  TFakeCubeSQL server;
  server.answer = std::string(1, char(3)) + "QNT," + std::string(1, char(1)) + "WAITER";
  Tvq7OlapCube cube(5);
  TSQLScriptModel query(&cube, true, server, ProgramDialogs());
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

// A cube of the SQL scheme whose query and script are kept in a store of
// the test's own.
class KeptCubeSQL : public RefFixture {
 protected:
  KeptCubeSQL() {
    IsRefServer = true;
    auto* schemes = Register(new Tvq7OlapCubeSchemes, kOlapCubeSchemesRefNo, "OLAPCUBESCHEMES");
    Item<Tvq7OlapCubeScheme>(schemes, kSQLCubeSchemeIdent, [](Tvq7OlapCubeScheme* s) { s->SetName(dynstr040("SQL")); });
    auto* cubes = Register(new Tvq7OlapCubes, kOlapCubesRefNo, "OLAPCUBES");
    // A cube's scheme is its parent in the scheme classifier.
    schemes->CreateOwnedHelper("Scheme", cubes);
    cubes->AddUsingClassifier(schemes);
    unlink_ = [cubes, schemes] { cubes->RemoveUsingClassifier(schemes); };
    store_ = new TMemoryDataProvider();
    for (const char* blob : {"SQLQuery", "SQLScript"}) store_->AddBlobName(blob);
    cubes->OpenDataProvider(store_);
    cube_ = Item<Tvq7OlapCube>(cubes, 7, [](Tvq7OlapCube* c) {
      c->SetName(dynstr040("Sales by SQL"));
      c->SetScheme(TLinkToOlapCubeScheme(kSQLCubeSchemeIdent));
    });
  }
  ~KeptCubeSQL() override {
    unlink_();
    IsRefServer = false;
  }
  std::string& Kept(const char* blob) { return store_->Records()[7].Blobs[blob]; }

  TMemoryDataProvider* store_ = nullptr;
  Tvq7OlapCube* cube_ = nullptr;
  std::function<void()> unlink_;
  TScriptedContext context_;
};

// A query or script is kept in the system's code page, a query document
// declared UTF-8 in UTF-8: the editor shows either as the text it is, and
// OK keeps a change in the form it came in.
TEST_F(KeptCubeSQL, TheEditorConvertsAKeptQueryFromItsCodePageAndBack) {
  const int codePage = SystemCodePage();
  ScopeExit restore([codePage] { SetSystemCodePage(codePage); });
  SetSystemCodePage(1251);
  const std::string comment = "/* \u0412\u044b\u0440\u0443\u0447\u043a\u0430 */";  // "Revenue" in Cyrillic
  const std::string plain = comment + "\r\nSELECT SUMMA FROM SALES";
  const std::string utf8Document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<query><SQL>SELECT 1 " + comment + "</SQL></query>";
  const std::string cp1251Document =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<query><SQL>SELECT 2 " + comment + "</SQL></query>";
  struct Case {
    const char* what;
    bool query;
    std::string text;
    bool keptAsUtf8;
  } cases[] = {
      {"a plain query", true, plain, false},
      {"a query document declared UTF-8", true, utf8Document, true},
      {"a query document in another encoding", true, cp1251Document, false},
      {"a script", false, plain, false},
  };
  TFakeCubeSQL server;
  for (const Case& c : cases) {
    const char* blob = c.query ? "SQLQuery" : "SQLScript";
    Kept(blob) = c.keptAsUtf8 ? c.text : Utf8ToAnsiCharset(c.text, 1);
    TSQLScriptModel model(cube_, c.query, server, ProgramDialogs());
    EXPECT_EQ(model.Text, c.text) << c.what;
    model.Text += "\r\n-- " + comment;
    ASSERT_TRUE(model.CloseQuery(true)) << c.what << ": " << context_.Dialogs.MessageTexts().back();
    EXPECT_TRUE(model.Changed()) << c.what;
    const std::string expected = c.keptAsUtf8 ? model.Text : Utf8ToAnsiCharset(model.Text, 1);
    EXPECT_EQ(Kept(blob), expected) << c.what;
    EXPECT_EQ(TSQLScriptModel(cube_, c.query, server, ProgramDialogs()).Text, model.Text) << c.what << " reopened";
  }
  EXPECT_TRUE(context_.Dialogs.MessageTexts().empty()) << context_.Dialogs.MessageTexts().front();

  // A character the code page cannot keep is refused, not kept as "?".
  TSQLScriptModel script(cube_, false, server, ProgramDialogs());
  const std::string before = Kept("SQLScript");
  script.Text = "-- \u4e2d";
  EXPECT_FALSE(script.CloseQuery(true));
  EXPECT_EQ(Kept("SQLScript"), before);
  EXPECT_EQ(context_.Dialogs.MessageTexts().size(), 1u);
}

}  // namespace
}  // namespace vq::test
