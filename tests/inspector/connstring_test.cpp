// Connection strings as key=value tables: parsing and joining with quotes,
// the dialog's table, and the editor storing what the dialog returns.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "inspector/xsd/connstring.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

TEST(ConnectionString, PairsSplitOutsideQuotesAndJoinBack) {
  struct Case {
    std::string text;
    TConnectionPairs pairs;
    std::string joined;
  } cases[] = {
      {"Provider=PG; Host = db1 ;Port=5432",
       {{"Provider", "PG"}, {"Host", "db1"}, {"Port", "5432"}},
       "Provider=PG;Host=db1;Port=5432"},
      {"Password=\"a;b\"\"c\";User=x;;", {{"Password", "a;b\"c"}, {"User", "x"}}, "Password=\"a;b\"\"c\";User=x"},
      {"Trusted;Db=", {{"Trusted", ""}, {"Db", ""}}, "Trusted=;Db="},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseConnectionString(c.text), c.pairs) << c.text;
    EXPECT_EQ(JoinConnectionString(c.pairs), c.joined) << c.text;
    EXPECT_EQ(ParseConnectionString(JoinConnectionString(c.pairs)), c.pairs) << c.text;
  }
}

class ConnectionStringDialog : public uitest::GuiFixture {};

TEST_F(ConnectionStringDialog, TheTableEditsPairsAndTheEditorStoresTheResult) {
  TConnectionStringDialog* dialog = NewConnectionStringDialog(nullptr, "Provider=PG;Host=db1;Password=\"s;3\"");
  std::unique_ptr<QWidget> owner(ConnectionStringDialogWidget(dialog));
  SetConnectionStringCell(dialog, 1, 1, "db2");
  SetConnectionStringCell(dialog, 3, 0, "Port");
  SetConnectionStringCell(dialog, 3, 1, "5433");
  EXPECT_EQ(ConnectionStringDialogText(dialog), "Provider=PG;Host=db2;Password=\"s;3\";Port=5433");
  owner->show();
  EXPECT_TRUE(uitest::SaveScreenshot(*owner, "TConnectionStringDialog"));

  TSample sample;
  sample.FName = "Host=db1";
  TPropEditADOConnectionString editor(nullptr, 1, nullptr);
  editor.SetDialogs(CurrentProgramDialogs());
  editor.SetPropEntry(0, &sample, sample.ClassType()->FindProperty("Name"));
  EXPECT_TRUE(editor.GetAttribute(paDialog));
  struct Case {
    bool accepted;
    std::string answer, stored;
  } cases[] = {{true, "  Host=db3  ", "Host=db3"}, {false, "Host=ignored", "Host=db3"}};
  for (const Case& c : cases) {
    TScriptedContext context;
    context.Dialogs.OnModal(&ExecConnectionStringDialog, [&](std::string& text) {
      if (c.accepted) text = c.answer;
      return c.accepted;
    });
    TEditInfo info;
    EXPECT_THROW(editor.ButtonClick(info), EPropertyUnchanged);
    EXPECT_EQ(sample.FName, c.stored);
  }
}

}  // namespace
}  // namespace vq::test
