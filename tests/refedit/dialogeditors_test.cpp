// The dialog rows over the demo chain: the hall plan, selector, OLAP
// report, cube SQL and script rows open their windows through hooks (and
// say "not available yet" while the program has none), the script and
// formula rows write the form's text on OK only, the report-parameters row
// needs a report layout with a data source, and a role's SQL login goes
// through the "SQL Settings" dialog and its connection test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "domain/halls/halls.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/menu/prices.h"
#include "domain/model/itemsof.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/scripts.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/accounteditors.h"
#include "inspector/domainrows/dialogeditors.h"
#include "inspector/editors/editordialogs.h"
#include "inspector/settings/settingsitem.h"
#include "olap/sql/sqlconfig.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/errorcode.h"
#include "support/scriptedcontext.h"
#include "ui/password.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class DialogRowsChain : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    RegisterDialogEditors();
    InstallRoleSQLLinkCheck();
  }
  void TearDown() override {
    BuildDataSourceOnServerHook.Reset();
    RoleSQLLinkCheckHook.Reset();
    PrivilegeHook.Reset();
    chain_.Stop();
  }

  // The editor registered for the objects' property, bound to them.
  static std::unique_ptr<TvqPropertyEditor> RowOf(const std::vector<TObject*>& objects, const char* property) {
    const TPropInfo* prop = objects.front()->ClassType()->FindProperty(property);
    EXPECT_NE(prop, nullptr) << property;
    if (prop == nullptr) return nullptr;
    TvqPropertyEditorClass cls = GetPropertyEditorClass(prop, objects.front());
    EXPECT_NE(cls, nullptr) << property;
    if (cls == nullptr) return nullptr;
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, int(objects.size()), nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    for (size_t i = 0; i < objects.size(); ++i) editor->SetPropEntry(int(i), objects[i], prop);
    return editor;
  }

  static TObject* Item(int32_t refNo, int32_t ident) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    TReferentItem* item = c != nullptr ? static_cast<TReferentItem*>(c->FindItem(ident)) : nullptr;
    EXPECT_NE(item, nullptr) << refNo << " " << ident;
    return item;
  }
  template <class T>
  static T* FirstOf(int32_t refNo) {
    std::vector<T*> items = RefItemsOf<T>(refNo);
    EXPECT_FALSE(items.empty()) << refNo;
    return items.empty() ? nullptr : items.front();
  }

  static std::set<int> Attributes(TvqPropertyEditor& editor) {
    std::set<int> on;
    for (int a = paValueList; a <= paMultiChecked; ++a)
      if (editor.GetAttribute(a)) on.insert(a);
    return on;
  }

  TDemoLogin chain_{"MAND"};
};

TEST_F(DialogRowsChain, EachDesignerRowOpensItsWindowThroughItsHook) {
  test::TScriptedContext context;
  std::vector<std::string> opened;
  bool stored = false;
  const auto id = [](auto* item) { return std::to_string(item->GetIdent()); };
  context.Dialogs.OnModal(&DefaultOpenHallPlanEditor,
                          [&](THallPlan* plan) { opened.push_back("hall plan " + id(plan)); });
  context.Dialogs.OnModal(&DefaultOpenSelectorEditor, [&](TSelectorGroup* group, TSelector* selector, bool readOnly) {
    opened.push_back("selector " + (group ? id(group) : "-") + " " + id(selector) + (readOnly ? " ro" : ""));
  });
  context.Dialogs.OnModal(&DefaultOpenOLAPReportDesigner, [&](Tvq7OlapReport* report, const std::string& library) {
    opened.push_back("report " + id(report) + " " + library);
  });
  context.Dialogs.OnModal(&DefaultEditCubeSQLQuery, [&](Tvq7OlapCube* cube, TUserDialogs&) {
    opened.push_back("query " + id(cube));
    return stored;
  });
  context.Dialogs.OnModal(&DefaultEditCubeSQLScript, [&](Tvq7OlapCube* cube, TUserDialogs&) {
    opened.push_back("sql script " + id(cube));
    return stored;
  });
  context.Dialogs.OnModal(&DefaultEditCommonScript, [&](TVQ7PasScript* script) {
    opened.push_back("script " + id(script));
    return stored;
  });

  auto* plan = FirstOf<THallPlan>(kHallPlansRefNo);
  auto* selector = FirstOf<TSelector>(kSelectorsRefNo);
  auto* cube = static_cast<Tvq7OlapCube*>(Item(kOlapCubesRefNo, kDemoFirstCube));
  auto* script = static_cast<TVQ7PasScript*>(Item(kScriptsRefNo, kDemoFormScript));
  ASSERT_TRUE(plan && selector && cube && script);
  ASSERT_NE(selector->GetGroup(), nullptr);
  // The demo keeps no OLAP reports: one of our own.
  auto report = std::make_unique<Tvq7OlapReport>(7);
  const std::string library = OLAPDesignerResourceLibrary();
  EXPECT_EQ(library.rfind("frRes", 0), 0u);
  EXPECT_EQ(library.substr(library.size() - 4), ".dll");

  // As the inspector runs a row's button.
  const auto edit = [](bool readOnly) {
    return [readOnly](TvqPropertyEditor& e) {
      TEditInfo info;
      info.ReadOnly = readOnly;
      e.ButtonClick(info);
    };
  };
  const auto click = [](TvqPropertyEditor& e) {
    TEditInfo info;
    e.ButtonClick(info);
  };
  struct Case {
    std::vector<TObject*> objects;
    const char* property;
    const char* editor;
    std::string text;  // empty: the stored text, not checked
    std::set<int> attributes;
    std::function<void(TvqPropertyEditor&)> act;
    std::string opens;
    bool writesThroughRow;  // a confirmed dialog ends the edit without EPropertyUnchanged
  } cases[] = {
      {{plan},
       "HallPlan",
       "THallPlanEditor",
       "",
       // The plan's text has no setter: the button acts on the read-only row.
       {paDialog, paReadOnly, paRevertable, paActsWhenReadOnly},
       edit(false),
       "hall plan " + id(plan),
       false},
      {{selector},
       "Form",
       "TSelectorFormEdit",
       "",
       {paDialog, paReadOnly, paRevertable, paActsWhenReadOnly},
       edit(true),
       "selector " + id(selector->GetGroup()) + " " + id(selector) + " ro",
       false},
      {{report.get()},
       "RepLayout",
       "TOLAPReportDesigner",
       "",
       {paDialog, paReadOnly},
       edit(false),
       "report 7 " + library,
       false},
      {{cube},
       "SQLQuery",
       "TCubeSQLQueryEditor",
       "[SQL Query Text]",
       {paDialog, paReadOnly, paRevertable},
       edit(false),
       "query " + id(cube),
       true},
      {{cube},
       "SQLScript",
       "TCubeSQLScriptEditor",
       "[SQL Script Text]",
       {paDialog, paReadOnly, paRevertable},
       edit(false),
       "sql script " + id(cube),
       true},
      {{script},
       "SomeScript",
       "TPascalScriptProperty",
       "",
       {paDialog, paReadOnly, paRevertable},
       click,
       "script " + id(script),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    auto row = RowOf(c.objects, c.property);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->EditorClassName(), c.editor);
    std::string text;
    row->GetValueText(text);
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(Attributes(*row), c.attributes);
    for (bool confirm : {false, true}) {
      stored = confirm;
      opened.clear();
      bool unchanged = false;
      try {
        c.act(*row);
      } catch (const EPropertyUnchanged&) {
        unchanged = true;
      }
      EXPECT_EQ(opened, std::vector<std::string>{c.opens});
      EXPECT_EQ(unchanged, !(confirm && c.writesThroughRow)) << confirm;
    }
  }

  // Without the windows each row says so, and nothing is written.
  context.Dialogs.ShowWindow(&DefaultOpenHallPlanEditor);
  context.Dialogs.ShowWindow(&DefaultOpenSelectorEditor);
  context.Dialogs.ShowWindow(&DefaultOpenOLAPReportDesigner);
  context.Dialogs.ShowWindow(&DefaultEditCubeSQLQuery);
  context.Dialogs.ShowWindow(&DefaultEditCubeSQLScript);
  context.Dialogs.ShowWindow(&DefaultEditCommonScript);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    // The cube's SQL editors, the hall-plan and the selector designers exist: the manager's start-up puts them in.
    if (std::string(c.property).starts_with("SQL") || std::string(c.property) == "HallPlan" ||
        std::string(c.property) == "Form")
      continue;
    auto row = RowOf(c.objects, c.property);
    try {
      c.act(*row);
      ADD_FAILURE() << "opened nothing, said nothing";
    } catch (const EPropertyUnchanged&) {
      ADD_FAILURE() << "ended silently";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("not available yet"), std::string::npos) << e.Message();
    }
  }
}

TEST_F(DialogRowsChain, TextRowsWithADialogOpenItAndNotTheStringForm) {
  test::TScriptedContext context;
  std::vector<std::string> opened;
  context.Dialogs.OnModal(&ExecStringForm, [&](const std::string&, std::string&, int, bool) {
    opened.push_back("string form");
    return false;
  });
  context.Dialogs.OnModal(&DefaultEditFormDetailLayout, [&](TLayoutDesigner, TVQ7FormDetail*, std::string&, bool) {
    opened.push_back("form designer");
    return false;
  });
  context.Dialogs.OnModal(&DefaultEditMaketLayout, [&](TMaket*, bool, TUserDialogs&) {
    opened.push_back("layout designer");
    return false;
  });
  context.Dialogs.OnModal(&RunLoginEdit, [&](TLoginEditModel&) {
    opened.push_back("login dialog");
    return false;
  });
  PrivilegeHook.Set([](int32_t) { return true; });
  const struct {
    int32_t refNo, ident;
    const char* property;
    const char* opens;
  } cases[] = {
      {kFormDetailsRefNo, 1, "Form", "form designer"},
      {kMaketsRefNo, 1, "Maket", "layout designer"},
      {kEmployeesRefNo, 101, "LoginInfo", "login dialog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    auto row = RowOf({Item(c.refNo, c.ident)}, c.property);
    ASSERT_NE(row, nullptr);
    opened.clear();
    TEditInfo info;
    EXPECT_THROW(row->ButtonClick(info), EPropertyUnchanged);
    EXPECT_EQ(opened, std::vector<std::string>{c.opens});
  }
}

TEST_F(DialogRowsChain, ScriptAndFormulaRowsTakeTheFormsTextIntoEveryListOnOkOnly) {
  test::TScriptedContext context;
  auto* algorithm = static_cast<TMcrAlgorithm*>(Item(kMcrAlgorithmsRefNo, kDemoEmployeeCardReader));
  ASSERT_NE(algorithm, nullptr);
  const std::string script = algorithm->GetMcrScrpt()->Text();
  ScopeExit restore([&] { algorithm->GetMcrScrpt()->SetText(script); });
  std::vector<TReferentItem*> types = RefItemsOf<TReferentItem>(kPriceTypesRefNo);
  ASSERT_FALSE(types.empty());
  auto formula = [&](int32_t ident, int32_t priceType) {
    auto f = std::make_unique<TPriceFormula>(ident);
    f->FPriceType = priceType;
    f->FScope = fsModiGroup;
    f->GetFormula()->SetText("Result := 1;\r\n");
    return f;
  };
  auto a = formula(31, types[0]->GetIdent()), b = formula(32, types[0]->GetIdent()),
       other = formula(33, types[0]->GetIdent() + 1);

  TScriptFormRequest seen;
  TScriptFormResult answer = sfrNone;
  context.Dialogs.OnModal(&RunScriptForm, [&](TScriptFormRequest& request) {
    seen = request;
    request.Text = "Result := 2;\r\n";
    return answer;
  });
  struct Case {
    const char* what;
    std::vector<TObject*> objects;
    const char* property;
    TScriptFormResult answer;
    const char* form;
    TPriceFormulaFields fields;
    bool unchanged;
    std::string text;  // every list's text afterwards
  } cases[] = {
      {"two formulas, OK",
       {a.get(), b.get()},
       "Formula",
       sfrOk,
       "TfmPriceFormula",
       {types[0]->GetIdent(), 31, 4},
       false,
       "Result := 2;\r\n"},
      {"formulas of two price types, cancelled",
       {a.get(), other.get()},
       "Formula",
       sfrCancel,
       "TfmPriceFormula",
       {},
       true,
       "Result := 1;\r\n"},
      {"closed otherwise",
       {a.get()},
       "Formula",
       sfrNone,
       "TfmPriceFormula",
       {types[0]->GetIdent(), 31, 4},
       false,
       "Result := 1;\r\n"},
      {"the card reader's script, OK", {algorithm}, "McrScrpt", sfrOk, "TfmMcrScript", {}, false, "Result := 2;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (TObject* o : c.objects)
      if (auto* f = ObjectAs<TPriceFormula>(o)) f->GetFormula()->SetText("Result := 1;\r\n");
    auto row = RowOf(c.objects, c.property);
    ASSERT_NE(row, nullptr);
    std::string text;
    row->GetValueText(text);
    EXPECT_TRUE(text == "[Script]" || text == "[None]") << text;
    EXPECT_EQ(row->GetAttribute(paMultiSelect), std::string(c.property) == "Formula");
    EXPECT_EQ(row->GetPropKind() == tkLString, std::string(c.property) == "McrScrpt");
    answer = c.answer;
    bool unchanged = false;
    try {
      TEditInfo info;
      row->ButtonClick(info);
    } catch (const EPropertyUnchanged&) {
      unchanged = true;
    }
    EXPECT_EQ(unchanged, c.unchanged);
    EXPECT_EQ(seen.FormClass, c.form);
    EXPECT_EQ(seen.Formula.PriceType, c.fields.PriceType);
    EXPECT_EQ(seen.Formula.Ident, c.fields.Ident);
    EXPECT_EQ(seen.Formula.ScopeClass, c.fields.ScopeClass);
    if (std::string(c.form) == "TfmMcrScript") {
      EXPECT_EQ(seen.Algorithm, algorithm);
      EXPECT_EQ(seen.Caption, "Mcr Algorithm Script Editor");
      EXPECT_EQ(seen.Text, script);
    } else {
      EXPECT_EQ(seen.Caption, "Price Formula Editor");
      EXPECT_EQ(seen.Text, "Result := 1;\r\n");
    }
    for (TObject* o : c.objects) {
      const TPropInfo* p = o->ClassType()->FindProperty(c.property);
      EXPECT_EQ(static_cast<TStrings*>(GetObjectProp(o, p))->Text(), c.text);
    }
  }
}

TEST_F(DialogRowsChain, ReportParametersNeedAReportLayoutWithADataSource) {
  test::TScriptedContext context;
  auto* bill = static_cast<TMaketSchemeDetail*>(Item(kMaketSchemeDetailsRefNo, 1));
  auto* fiscal = static_cast<TMaketSchemeDetail*>(Item(kMaketSchemeDetailsRefNo, 3));
  ASSERT_TRUE(bill && fiscal && bill->GetMaketItem());
  TVQ7Document* document = bill->GetMaketItem()->GetDocumentItem();
  ASSERT_NE(document, nullptr);
  const std::string params = bill->FRepParams;
  ScopeExit restore([&] {
    document->FIsReport = false;
    bill->FRepParams = params;
  });

  std::vector<std::string> calls;
  std::string source;
  bool confirm = false;
  BuildDataSourceOnServerHook.Set([&](TMaket* layout) {
    calls.push_back("source " + std::to_string(layout->GetIdent()));
    return source;
  });
  context.Dialogs.OnModal(&DefaultEditReportParams, [&](TMaketSchemeDetail* detail, std::string& text, TUserDialogs&) {
    calls.push_back("params " + std::to_string(detail->GetIdent()));
    text = "P=1";
    return confirm;
  });
  const std::string layout = std::to_string(bill->GetMaketItem()->GetIdent());
  struct Case {
    const char* what;
    TMaketSchemeDetail* detail;
    bool report;
    std::string source;
    bool confirm;
    int code;  // the error raised, 0 none, -1 EPropertyUnchanged
    std::vector<std::string> calls;
  } cases[] = {
      {"not a report", bill, false, "ds", true, 0, {}},
      {"a fiscal document", fiscal, true, "ds", true, 0, {}},
      {"a report without a data source", bill, true, "", true, 485, {"source " + layout}},
      {"cancelled", bill, true, "ds", false, -1, {"source " + layout, "params 1"}},
      {"confirmed", bill, true, "ds", true, 0, {"source " + layout, "params 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    document->FIsReport = c.report;
    source = c.source;
    confirm = c.confirm;
    calls.clear();
    bill->FRepParams = params;
    auto row = RowOf({c.detail}, "RepParams");
    ASSERT_NE(row, nullptr);
    std::string text;
    row->GetValueText(text);
    EXPECT_EQ(text, "[Parameters]");
    int code = 0;
    std::string message;
    try {
      TEditInfo info;
      row->ButtonClick(info);
    } catch (const EPropertyUnchanged&) {
      code = -1;
    } catch (const ProcessErrorException& e) {
      code = e.Code;
      message = e.Message();
    }
    EXPECT_EQ(code, c.code) << message;
    if (code == 485) {
      EXPECT_NE(message.find("for the document '" + document->GetName() + "'"), std::string::npos);
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(bill->FRepParams, code == 0 && !c.calls.empty() ? "P=1" : params);
  }
}

// A connection test that takes one password.
class TFakeLinkCheck final : public ILinkChck {
 public:
  void CheckLink(const std::string& user, const std::string& password) override {
    tried.push_back(user + "/" + password);
    if (password != "right") throw Exception("login failed");
  }
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    if (iid == ILinkChck::IID || iid == IInterface::IID) {
      *obj = static_cast<ILinkChck*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  std::vector<std::string> tried;
};

TEST_F(DialogRowsChain, ARolesSQLLoginIsEditedInTheSettingsDialogBehindItsConnectionTest) {
  auto* role = static_cast<TRole*>(Item(kRolesRefNo, kDemoAdminRole));
  ASSERT_NE(role, nullptr);
  const std::string user = role->FSQLUserName;
  const TPasswordString password = role->FSQLPassword;
  ScopeExit restore([&] {
    role->FSQLUserName = user;
    role->FSQLPassword = password;
  });
  role->FSQLUserName = "reports";
  role->FSQLPassword = TPasswordString("old");

  TFakeLinkCheck check;
  std::vector<TRole*> checkedFor;
  RoleSQLLinkCheckHook.Set([&](TRole* r) {
    checkedFor.push_back(r);
    return IPtr<IInterface>(static_cast<ILinkChck*>(&check));
  });
  std::string typedPassword;
  bool pressOk = true;
  std::string shownUser, shownPassword;
  test::TScriptedContext context;
  context.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    auto& item = dynamic_cast<TSQLConfig&>(model.Item());
    shownUser = item.GetUserNameStr();
    shownPassword = item.GetPasswordStr().Value();
    item.SetUserNameStr("analyst");
    item.SetPasswordStr(TPasswordString(typedPassword));
    try {
      item.CheckADOLink();
    } catch (const Exception&) {
    }
    return pressOk && model.OkEnabled() && model.Ok();
  });

  for (bool privileged : {false, true}) {
    PrivilegeHook.Set([privileged](int32_t n) { return privileged && n == 4; });
    auto row = RowOf({role}, "SQLSettings");
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->EditorClassName(), "TSQLRoleConfEdit");
    std::string text;
    row->GetValueText(text);
    EXPECT_EQ(text, "[Double-Click to Open]");
    const std::set<int> expected = privileged ? std::set<int>{paDialog, paReadOnly} : std::set<int>{paReadOnly};
    EXPECT_EQ(Attributes(*row), expected);
  }

  struct Case {
    const char* what;
    std::string password;
    bool ok;
    bool unchanged;
    std::string user;  // the role's afterwards
  } cases[] = {
      {"the test fails: OK stays off", "wrong", true, true, "reports"},
      {"tested, cancelled", "right", false, true, "reports"},
      {"tested, confirmed", "right", true, false, "analyst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    typedPassword = c.password;
    pressOk = c.ok;
    check.tried.clear();
    auto row = RowOf({role}, "SQLSettings");
    bool unchanged = false;
    try {
      TEditInfo info;
      row->ButtonClick(info);
    } catch (const EPropertyUnchanged&) {
      unchanged = true;
    }
    EXPECT_EQ(unchanged, c.unchanged);
    EXPECT_EQ(check.tried, std::vector<std::string>{"analyst/" + c.password});
    EXPECT_EQ(role->FSQLUserName, c.user);
    EXPECT_EQ(role->FSQLPassword.Value(), c.unchanged ? "old" : c.password);
  }
  // Each time the dialog opened on the role's login as it was then.
  EXPECT_EQ(shownUser, "reports");
  EXPECT_EQ(shownPassword, "old");
  EXPECT_EQ(checkedFor, (std::vector<TRole*>(3, role)));
}

}  // namespace
}  // namespace vq::test
