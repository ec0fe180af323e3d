// The printed-bills viewer: bill texts from their XML, users and roles from
// the central database, the list and its preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <map>

#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/pdpreview.h"
#include "print_viewer/viewbills.h"
#include "support/scriptedcontext.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

const char* const kThreeLines =
    "<PRINTUNFISCAL><Unfiscal><L Text=\"Bill 12\"/><L Text=\"Soup  6.00\"/><Line Text=\"Total 6.00\"/>"
    "</Unfiscal></PRINTUNFISCAL>";

TEST(ViewBills, BillTextsComeFromTheUnfiscalLines) {
  struct Case {
    std::string xml;
    std::string text;
  };
  const Case cases[] = {
      {kThreeLines, "Bill 12\r\nSoup  6.00\r\nTotal 6.00\r\n"},
      {"<PRINTUNFISCAL><Unfiscal/></PRINTUNFISCAL>", ""},
      {"<PRINTUNFISCAL><Other><L Text=\"x\"/></Other></PRINTUNFISCAL>", ""},
      {"<BILL><Unfiscal><L Text=\"x\"/></Unfiscal></BILL>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BillTextFromXml(c.xml, 40), c.text) << c.xml;
  EXPECT_THROW(BillTextFromXml("<PRINTUNFISCAL><Unfiscal>", 40), Exception);
}

// Answers the viewers' statements from tables of names by ident.
struct NameServer {
  std::map<int32_t, std::vector<std::string>> employees, roles;
  std::vector<std::string> statements;
  NameServer() {
    SQLQueryHook.Set([this](const std::string& text, const std::string& mode, int32_t timeOut) {
      EXPECT_EQ(mode, "0");
      EXPECT_EQ(timeOut, 86400000);
      statements.push_back(text);
      TSQLRows rows;
      rows.Columns = {"name"};
      const bool employee = text.find(" employees ") != std::string::npos;
      const int32_t ident = std::stoi(text.substr(text.rfind(' ') + 1));
      for (const std::string& name : (employee ? employees : roles)[ident]) rows.Rows.push_back({name});
      return rows;
    });
  }
  ~NameServer() { SQLQueryHook.Reset(); }
};

TEST(ViewBills, UsersAndRolesByIdent) {
  NameServer server;
  server.employees[5] = {"A", "B"};
  server.employees[7] = {"", "Ann"};
  server.roles[3] = {"Cashier"};
  struct Case {
    int32_t employee, role;
    std::string user, roleText;
  };
  const Case cases[] = {
      {5, 3, "A; B", "Cashier"},
      {6, 4, "[Unknown]", "[Unknown]"},
      {7, 3, "Ann", "Cashier"},  // an empty name adds no separator
  };
  for (const Case& c : cases) {
    std::string user, role;
    GetUserAndRole(c.employee, c.role, user, role);
    EXPECT_EQ(user, c.user) << c.employee;
    EXPECT_EQ(role, c.roleText) << c.role;
  }
  EXPECT_EQ(server.statements.front(), "select name from employees where sifr = 5");
  EXPECT_EQ(server.statements[1], "select name from roles where sifr = 3");
}

TEST(ViewBills, WithoutTheServerCallStatementsFail) {
  EXPECT_THROW(SQLQuery("select 1", kViewerSQLTimeOut), Exception);
}

TEST(ViewBills, TheListPreviewsTheSelectedBill) {
  EnsureApplication();
  test::TScriptedContext context;
  NameServer server;
  server.employees[5] = {"Anna"};
  server.roles[2] = {"Waiter"};
  TSQLRows bills;
  bills.Columns = {"printedtime", "operator", "operatorrole", "data"};
  bills.Rows = {{"2026-12-01 12:00", "5", "2", kThreeLines}, {"2026-12-01 12:05", "9", "2", ""}};
  TPDReport report;
  report.Printer()->Width = 32;
  TViewBillsModel model(report);
  model.FillBills(bills);
  ASSERT_EQ(model.Rows().size(), 2u);
  EXPECT_EQ(model.Selected, 0);
  EXPECT_EQ(model.Rows()[0].User, "Anna");
  EXPECT_EQ(model.Rows()[1].User, "[Unknown]");
  EXPECT_EQ(model.Rows()[1].Role, "Waiter");

  std::vector<std::string> shown;
  context.Dialogs.OnModal(&ShowPreviewWindow,
                          [&](TPDReport* copy) { shown.push_back(copy->Printer()->OutBufList()->GetText()); });
  model.ViewBill();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Bill 12\r\nSoup  6.00\r\nTotal 6.00\r\n");
  model.Selected = 1;  // an empty text previews nothing
  model.ViewBill();
  EXPECT_EQ(shown.size(), 1u);

  model.Selected = 0;
  context.Dialogs.ShowWindow(&ShowViewBillsWindow);
  bool grabbed = false;
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "TfmViewBills");
    grabbed = window->grab().save("view_bills.png", "PNG");
    window->close();
  });
  ViewBills(bills, report);
  EXPECT_TRUE(grabbed);
}

// A bill whose stored text cannot be read is said so; the list stays open.
TEST(ViewBills, ABillThatCannotBeShownKeepsTheList) {
  EnsureApplication();
  test::TScriptedContext context;
  NameServer server;
  TSQLRows bills;
  bills.Columns = {"printedtime", "operator", "operatorrole", "data"};
  bills.Rows = {{"2026-12-01 12:00", "5", "2", "<PRINTUNFISCAL><Unfiscal>"}};
  TPDReport report;
  context.Dialogs.ShowWindow(&ShowViewBillsWindow);
  bool stayedOpen = false;
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    QPushButton* view = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->text() == "View bill") view = b;
    ASSERT_NE(view, nullptr);
    EXPECT_NO_THROW(view->click());
    stayedOpen = window->isVisible();
    window->close();
  });
  ViewBills(bills, report);
  EXPECT_TRUE(stayedOpen);
  const auto messages = context.Dialogs.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Kind, TMessageKind::Error);
  EXPECT_NE(messages[0].Text.find("XML"), std::string::npos) << messages[0].Text;
}

}  // namespace
}  // namespace vq
