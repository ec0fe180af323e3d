// An item's history over the demo chain: vq7refserv serves a copy of the demo
// folder, a vq7-teststation peer (the administrator) renames a currency twice
// and changes a role's privileges, and this process, logged in as the
// manager Maria with every collection loaded, fetches the histories, shows
// them in the viewer and the rollback preview, and takes their pictures.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

#include "children.h"
#include "core/security/windowsauth.h"
#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/values/longset.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/meta/classinfos.h"
#include "domain/model/domaindialogs.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/accounteditors.h"
#include "inspector/editors/longsetedit.h"
#include "kernel/net_support.h"
#include "refedit/tools/history.h"
#include "refedit/tools/sysinfo.h"
#include "refload/refloader.h"
#include "refs/items/classif.h"
#include "refs/items/prioritycol.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/transactions.h"
#include "rtl/scopeguard.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/shellhooks.h"
#include "support/childprocess.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/longsetrows.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/loginedit.h"
#include "ui/password.h"
#include "ui/ui_fixture.h"
#include "ui/unicodeedit.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class ItemHistoryChain : public uitest::GuiFixture {
 protected:
  test::TScriptedContext context;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH, TDemoLogin::Until::Connected));
    context.Dialogs.OnModal(&RunHistoryViewer, [this](TfmHistory& form) { viewed_(form); });
    context.Dialogs.OnModal(&RunHistoryRollback, [this](TfmHistoryRB& form) { rolledBack_(form); });
  }

  void TearDown() override {
    InformationBoxHook.Reset();
    peer_.reset();
    chain_.Stop();
  }

  // This process as the manager Maria, every collection loaded.
  void LoginAsManager() {
    chain_.Login("Maria", chain_.StaffPassword());
    // After the manager's hooks, which install the dialog box.
    InformationBoxHook.Set([this](const std::string& text) { informed_.push_back(text); });
  }

  // The administrator's station, each command answered "OK".
  void PeerDoes(std::initializer_list<std::string> commands) {
    if (!peer_) {
      ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "PEERH", peer_));
    }
    for (const std::string& command : commands) {
      const std::string answer = peer_->Ask(command);
      ASSERT_EQ(answer.rfind("OK", 0), 0u) << command << ": " << answer;
    }
  }

  static TReferentItem* ItemOf(int32_t refNo, int32_t ident) {
    TReferentCollection* c = GetCollectionByRefNo(refNo, true, true);
    return c ? c->Find(ident) : nullptr;
  }

  // The bits the loaded role holds now.
  static std::string Bits(TRole* role) {
    std::string text;
    for (int32_t bit = 0; bit <= role->GetPrivileges()->GetMaxIndex(); ++bit)
      if (role->GetPrivileges()->Contains(bit)) text += (text.empty() ? "" : ",") + std::to_string(bit);
    return text;
  }

  // The rows of a change as "property|old|new".
  static std::vector<std::string> Rows(const THistoryViewModel& m, int change) {
    std::vector<std::string> rows;
    for (int row = 0; row < m.RowCount(change); ++row)
      rows.push_back(m.Property(change, row) + "|" + m.OldValue(change, row) + "|" + m.NewValue(change, row));
    return rows;
  }

  TDemoLogin chain_{"MANH"};
  std::unique_ptr<TChildProcess> peer_;
  std::vector<std::string> informed_;
  std::function<void(TfmHistory&)> viewed_ = [](TfmHistory&) {};
  std::function<void(TfmHistoryRB&)> rolledBack_ = [](TfmHistoryRB&) {};
};

TEST_F(ItemHistoryChain, TheViewerShowsEachRenameWithItsUserAndValues) {
  LoginAsManager();
  PeerDoes({"load CURRENCIES", "edit CURRENCIES 1 Dollar", "edit CURRENCIES 1 Pound"});
  TReferentItem* currency = ItemOf(52, 1);
  ASSERT_NE(currency, nullptr);
  int shown = 0;
  viewed_ = [&](TfmHistory& form) {
    ++shown;
    const THistoryViewModel& m = form.Model();
    ASSERT_EQ(m.Changes().size(), 2u);
    EXPECT_EQ(form.Changes()->topLevelItemCount(), 2);
    for (int change : {0, 1}) {
      EXPECT_EQ(m.User(change), "Admin");
      EXPECT_EQ(m.Type(change), "Updated");
      EXPECT_EQ(m.Parent(change), "");
    }
    EXPECT_EQ(Rows(m, 0), std::vector<std::string>{"Name|Euro|Dollar"});
    EXPECT_EQ(Rows(m, 1), std::vector<std::string>{"Name|Dollar|Pound"});
    EXPECT_NE(m.Caption().find("'"), std::string::npos);
    // The first change is focused, its rows shown, the rollback offered.
    EXPECT_EQ(form.FocusedChange(), 0);
    EXPECT_EQ(form.Options()->topLevelItemCount(), 1);
    EXPECT_TRUE(form.RollBackButton()->isEnabled());
    form.FocusChange(1);
    EXPECT_EQ(form.Options()->topLevelItem(0)->text(2).toStdString(), "Pound");
    // Every column but the last shows its texts whole: the time with its seconds.
    for (QTreeWidget* grid : {form.Changes(), form.Options()})
      for (int column = 0; column + 1 < grid->columnCount(); ++column) {
        QTreeWidgetItem* row = grid->topLevelItem(0);
        EXPECT_GE(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance(row->text(column)))
            << grid->headerItem()->text(column).toStdString();
      }
    form.show();
    EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmHistory"));
  };
  EXPECT_TRUE(ShowItemHistory(context.Dialogs, currency));
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(informed_.empty());

  // An item nobody changed: the information box, no viewer.
  TReferentItem* untouched = ItemOf(52, 2);
  ASSERT_NE(untouched, nullptr);
  EXPECT_FALSE(ShowItemHistory(context.Dialogs, untouched));
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(informed_.size(), 1u);
  EXPECT_EQ(informed_[0].rfind("There is no history entries for the ", 0), 0u) << informed_[0];
  EXPECT_NE(informed_[0].find("'" + untouched->GetName() + "'."), std::string::npos) << informed_[0];
  // Anything but a reference item is not asked about.
  TLogValue notAnItem;
  EXPECT_FALSE(ShowItemHistory(context.Dialogs, &notAnItem));
}

TEST_F(ItemHistoryChain, ASetChangeIsBrokenDownAndTheRollbackKeepsEachPropertysEarliestChange) {
  LoginAsManager();
  // Waiters 1 hold {240}; then {1,3}; then {3,4}.
  PeerDoes({"load ROLES", "bits ROLES 12 Privileges 1,3", "bits ROLES 12 Privileges 3,4"});
  auto* role = static_cast<TRole*>(ItemOf(61, 12));
  ASSERT_NE(role, nullptr);
  RunLoopUntil([&] { return Bits(role) == "3,4"; });
  int shown = 0;
  viewed_ = [&](TfmHistory& form) {
    ++shown;
    const THistoryViewModel& m = form.Model();
    ASSERT_EQ(m.Changes().size(), 2u);
    const std::string set = m.Property(0, 0);
    EXPECT_EQ(set.substr(set.size() - 7), ": basic") << set;
    // The extra rows are named after the set's own caption.
    const std::string more = set + ": more info";
    EXPECT_EQ(Rows(m, 0),
              (std::vector<std::string>{set + "|240|1, 3", more + "|Added|(1) Edit employees",
                                        more + "|Added|(3) Edit roles", more + "|Removed|(240) View references"}));
    EXPECT_EQ(Rows(m, 1), (std::vector<std::string>{set + "|1, 3|3, 4", more + "|Removed|(1) Edit employees",
                                                    more + "|Added|(4) Change passwords"}));
    // From the first change: the set once, with the value before it; the
    // extra rows of both changes stay, read-only.
    rolledBack_ = [&](TfmHistoryRB& rb) {
      const THistoryRollbackModel& r = rb.Model();
      ASSERT_EQ(r.Rows().size(), 6u);
      EXPECT_EQ(r.PropertyName(0), set);
      EXPECT_EQ(r.CurrentValue(0), "3, 4");
      EXPECT_EQ(r.NewValue(0), "240");
      EXPECT_EQ(r.Rows()[0].StateImage, "PRP_REFRESH");
      EXPECT_TRUE(r.Rows()[0].Editable());
      for (std::size_t i = 1; i < r.Rows().size(); ++i) {
        EXPECT_EQ(r.Rows()[i].StateImage, "PRP_EXTRAINFO");
        EXPECT_FALSE(r.Rows()[i].Editable());
      }
      // The state images are pictures, not their names.
      for (int i = 0; i < rb.Props()->topLevelItemCount(); ++i) {
        EXPECT_EQ(rb.Props()->topLevelItem(i)->text(0), "");
        EXPECT_FALSE(rb.Props()->topLevelItem(i)->icon(0).isNull());
      }
      EXPECT_NE(rb.Props()->topLevelItem(0)->icon(0).cacheKey(), rb.Props()->topLevelItem(1)->icon(0).cacheKey());
      // Only the set's row takes a check.
      rb.Props()->topLevelItem(1)->setCheckState(1, Qt::Checked);
      EXPECT_FALSE(r.Rows()[1].Checked);
      rb.Props()->topLevelItem(0)->setCheckState(1, Qt::Checked);
      EXPECT_TRUE(r.Rows()[0].Checked);
      rb.show();
      EXPECT_TRUE(uitest::SaveScreenshot(rb, "TfmHistoryRB"));
    };
    form.FocusChange(0);
    form.RollBackButton()->click();
    // The newest change alone: the value before it.
    THistoryRollbackModel newest;
    newest.Prepare(m, 1);
    ASSERT_EQ(newest.Rows().size(), 3u);
    EXPECT_EQ(newest.NewValue(0), "1, 3");
  };
  EXPECT_TRUE(ShowItemHistory(context.Dialogs, role));
  EXPECT_EQ(shown, 1);
  // The preview applied nothing.
  EXPECT_EQ(Bits(role), "3,4");
}

TEST_F(ItemHistoryChain, AMoveInItsSequenceAndToAnotherParentShowNeighboursAndParents) {
  LoginAsManager();
  auto* modifiers = ObjectAs<TCustomPriorityCollection>(GetCollectionByRefNo(kModifiersRefNo, true, true));
  auto* groups = ObjectAs<TClassifier>(GetCollectionByRefNo(kModiGroupsRefNo, true, true));
  ASSERT_TRUE(modifiers && groups);
  // Group 1 holds Rare (1) to Blue (6) in that order; group 2 Fries (7) to Bread (12).
  TReferentItem *rare = modifiers->Find(1), *mediumRare = modifiers->Find(2), *medium = modifiers->Find(3),
                *mediumWell = modifiers->Find(4);
  auto* grill = ObjectAs<TClassifierItem>(static_cast<TObject*>(groups->Find(1)));
  auto* sides = ObjectAs<TClassifierItem>(static_cast<TObject*>(groups->Find(2)));
  ASSERT_TRUE(rare && mediumRare && medium && mediumWell && grill && sides);
  ASSERT_EQ(modifiers->GetPrevIdent(medium), 2);
  const auto commit = [](const std::function<void()>& record) {
    SetRefTransactionActive(true);
    ScopeExit close([] { SetRefTransactionActive(false); });
    record();
    return GetRefTransactionManagerObject()->Commit();
  };
  ASSERT_TRUE(commit([&] { modifiers->RequestMoveBefore(medium, rare); }));
  RunLoopUntil([&] { return modifiers->GetNextIdent(medium) == 1; });
  ASSERT_TRUE(commit([&] { sides->AddChild(medium, 1); }));
  RunLoopUntil([&] { return groups->GetParentItem(medium) == sides; });

  int shown = 0;
  viewed_ = [&](TfmHistory& form) {
    ++shown;
    const THistoryViewModel& m = form.Model();
    std::vector<std::string> types;
    for (int change = 0; change < int(m.Changes().size()); ++change) types.push_back(m.Type(change));
    ASSERT_EQ(types,
              (std::vector<std::string>{"Priority Changed", "Updated", "Deleted From Parent", "Added As Child"}));
    // The order links by the neighbours' names; the move changed no property.
    EXPECT_EQ(Rows(m, 0), (std::vector<std::string>{"<Previous Item>|" + mediumRare->GetName() + "|",
                                                    "<Next Item>|" + mediumWell->GetName() + "|" + rare->GetName()}));
    EXPECT_EQ(m.Parent(0), "");
    // The new parent is a property change of the item as well (by number:
    // the demo's reference links declare no link for it).
    EXPECT_EQ(Rows(m, 1), std::vector<std::string>{"Parent|1|2"});
    // The parent changes name the parent, without property rows.
    const std::string group = Translate(grill->GetClassCaption());
    EXPECT_EQ(m.Parent(2), group + " '" + grill->GetName() + "'");
    EXPECT_EQ(m.Parent(3), group + " '" + sides->GetName() + "'");
    EXPECT_EQ(m.RowCount(2), 0);
    EXPECT_EQ(m.RowCount(3), 0);
    for (int change = 0; change < 4; ++change) EXPECT_EQ(m.User(change), "Maria");
  };
  EXPECT_TRUE(ShowItemHistory(context.Dialogs, medium));
  EXPECT_EQ(shown, 1);
  // The neighbours of its old place were not moved: their histories hold nothing.
  EXPECT_FALSE(ShowItemHistory(context.Dialogs, rare));
  EXPECT_EQ(shown, 1);
}

TEST_F(ItemHistoryChain, TheAccountDialogSendsTheCardCodeAndPasswordTheEmployeeLogsInWith) {
  LoginAsManager();
  auto* ben = static_cast<TEmployee*>(ItemOf(kEmployeesRefNo, 101));
  ASSERT_NE(ben, nullptr);
  const TPropInfo* prop = TEmployee::StaticClass()->FindProperty("LoginInfo");
  ASSERT_NE(prop, nullptr);
  ASSERT_EQ(GetPropertyEditorClass(prop, ben), TLoginInfoEdit::StaticEditorClass());
  TLoginInfoEdit editor(nullptr, 1, nullptr);
  editor.SetDialogs(test::CurrentProgramDialogs());
  editor.SetPropEntry(0, ben, prop);

  // Which fields the user's privileges open, and whether the row has a button at all.
  struct Held {
    bool passwords, codes;
  } held[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  TManUserInfo saved;
  saved.Assign(&CurrentManUser());
  for (const Held& h : held) {
    CurrentManUser().GetPrivileges()->SetBit(kPrivPasswords, h.passwords);
    CurrentManUser().GetPrivileges()->SetBit(kPrivCardCodes, h.codes);
    EXPECT_EQ(editor.GetAttribute(paDialog), h.passwords || h.codes) << h.passwords << h.codes;
    EXPECT_TRUE(editor.GetAttribute(paReadOnly));
    TLoginEditModel model;
    TLoginInfoUpdateHelper helper;
    PrepareLoginEdit(ben, model, helper);
    EXPECT_EQ(model.PasswordEnabled, h.passwords);
    EXPECT_EQ(model.CodeEnabled, h.codes);
    if (!h.codes) {
      EXPECT_EQ(model.Code, "N/A");
    }
  }
  CurrentManUser().Assign(&saved);

  std::vector<std::string> errors;
  int runs = 0;
  context.Dialogs.OnModal(&RunLoginEdit, [&](TLoginEditModel& model) {
    ++runs;
    EXPECT_EQ(model.Caption, "Change account info for employee 'Ben'");
    EXPECT_EQ(model.CodeLabel, "Card Code");
    EXPECT_EQ(model.Code, "");
    TfmLoginEdit dialog(model);
    dialog.show();
    EXPECT_EQ(dialog.Pass1()->text().toStdString(), "********");
    EXPECT_TRUE(model.OkEnabled()) << "a shown password lets a new code alone be confirmed";
    EXPECT_TRUE(uitest::SaveScreenshot(dialog, "TfmLoginEdit"));
    model.Pass1Changed("ben-secret-1", true);
    model.Pass2Changed("ben-secret-1", true);
    auto ok = [&](const std::string& code) {
      model.CodeChanged(code, true);
      return model.Ok([&](std::exception_ptr e) {
        try {
          std::rethrow_exception(e);
        } catch (const Exception& x) {
          errors.push_back(code + ": " + x.Message());
        }
      });
    };
    // The demo's employee reader takes four digits; 9123 is the first waiter's card.
    for (const char* refused : {"12345", "12A4", "9123"}) EXPECT_FALSE(ok(refused)) << refused;
    EXPECT_TRUE(ok("1234"));
    return true;
  });
  EXPECT_THROW(editor.Edit(false), EPropertyUnchanged);
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("not accepted"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("not accepted"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("another employee"), std::string::npos) << errors[2];
  for (const std::string& e : errors) EXPECT_EQ(e.find("ben-secret-1"), std::string::npos) << e;

  // The server keeps both: Ben logs in with the new password, the code reads back.
  PeerDoes({"call RefGetEmployeeCardCode 101"});
  EXPECT_EQ(peer_->Ask("call RefGetEmployeeCardCode 101"), "OK 1234");
  TChild station(VQ7TESTSTATION_PATH, std::vector<std::string>{chain_.PeerIni("BEN")});
  ASSERT_EQ(station.ReadLine().value_or(""), "READY");
  EXPECT_EQ(station.Ask("login Ben ben-secret-1").rfind("OK 101 ", 0), 0u);
}

TEST_F(ItemHistoryChain, AnAccountNameIsLookedUpAndItsIdentifierSentForTheEmployee) {
  LoginAsManager();
  auto* ben = static_cast<TEmployee*>(ItemOf(kEmployeesRefNo, 101));
  ASSERT_NE(ben, nullptr);
  const TPropInfo* prop = TEmployee::StaticClass()->FindProperty("AuthUserName");
  ASSERT_EQ(GetPropertyEditorClass(prop, ben), TEmployeeAuthUserNameProperty::StaticEditorClass());
  std::string me;
  ASSERT_TRUE(TWindowsAuth::GetCurrentUserName(me));
  // The plain editor hands the identifier on; the employee's sends it to the server.
  std::vector<std::string> sids;
  UserSidMessageHook.Set([&](const std::string& sid) { sids.push_back(sid); });
  TUserNameWithSIDProperty plain(nullptr, 1, nullptr);
  plain.SetDialogs(test::CurrentProgramDialogs());
  plain.SetPropEntry(0, ben, prop);
  plain.SetValue(me);
  plain.SetValue("");
  UserSidMessageHook.Reset();
  std::string mine;
  TWindowsAuth::GetCurrentUserSid(mine);
  EXPECT_EQ(sids, (std::vector<std::string>{mine, ""}));
  EXPECT_FALSE(plain.GetAttribute(paMultiSelect));

  TEmployeeAuthUserNameProperty editor(nullptr, 1, nullptr);
  editor.SetDialogs(test::CurrentProgramDialogs());
  editor.SetPropEntry(0, ben, prop);
  EXPECT_NO_THROW(editor.SetValue(me));
  EXPECT_EQ(ben->FAuthUserName, me);
  try {
    editor.SetValue("no-such-account-vq7");
    ADD_FAILURE() << "an unknown account was taken";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("\n" + editor.Domain + "\nno-such-account-vq7"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ben->FAuthUserName, me) << "a refused name is not stored";
}

TEST_F(ItemHistoryChain, TheSettingsAnalysisFindsAStationsBrokenLinkAndNonStandardCardCodes) {
  LoginAsManager();
  // Another station makes a dish whose fiscal group does not exist.
  PeerDoes({"load MENUITEMS"});
  const std::string made = peer_->Ask("newitem MENUITEMS TaxDishType 999");
  ASSERT_EQ(made.rfind("OK ", 0), 0u) << made;
  const int32_t dish = std::stoi(made.substr(3));
  RunLoopUntil([&] { return ItemOf(kMenuItemsRefNo, dish) != nullptr; });

  TSettingsAnalysis analysis;
  analysis.Run();
  ASSERT_EQ(analysis.Groups().size(), 5u) << "group 6 is never listed";
  const TWarnGroupResult* broken = analysis.Group(1);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->State, wsError);
  ASSERT_EQ(broken->Findings.size(), 1u);
  EXPECT_EQ(broken->Findings[0].RefNo, kMenuItemsRefNo);
  EXPECT_EQ(broken->Findings[0].Ident, dish);
  EXPECT_NE(TSettingsAnalysis::Explanation(broken->Findings[0]).find("This Item has illegal '"), std::string::npos);
  EXPECT_EQ(analysis.Group(5)->State, wsOkay);
  EXPECT_EQ(analysis.Group(3)->State, wsOkay);
  // The first waiter's demo card 9123 begins with 9: not a standard code.
  const TWarnGroupResult* cards = analysis.Group(2);
  EXPECT_EQ(cards->State, wsWarning);
  ASSERT_EQ(cards->Findings.size(), 1u);
  EXPECT_EQ(cards->Findings[0].Ident, 100);

  // A fiscal group marked deleted here: every dish that links to it is listed under group 5.
  auto* food = dynamic_cast<TCustomNamedClassifierItem*>(ItemOf(kTaxDishTypesRefNo, 1));
  ASSERT_NE(food, nullptr);
  std::size_t linking = 0;
  if (TReferentCollection* dishes = GetCollectionByRefNo(kMenuItemsRefNo, true, true))
    for (int32_t i = 0; i < dishes->GetCount(); ++i)
      if (auto* d = dynamic_cast<TTaxDishTypedItem*>(dishes->Item(i)); d && d->FTaxDishType.Value() == 1) ++linking;
  ASSERT_GT(linking, 0u);
  const TRecordStatus status = food->FStatus;
  food->FStatus = rsDeleted;
  analysis.Run();
  food->FStatus = status;
  EXPECT_EQ(analysis.Group(5)->State, wsError);
  EXPECT_EQ(analysis.Group(5)->Findings.size(), linking);
  EXPECT_EQ(analysis.Group(1)->Findings.size(), 1u) << "a deleted target is no missing one";

  // The card-code table, the server's answers replaced.
  const std::map<int32_t, std::string> codes = {{101, "1234"}, {102, "9123"}, {103, "12345"}, {10, "12A4"}};
  TSettingsAnalysis table([&](TReferentItem* e) {
    auto it = codes.find(e->GetIdent());
    return it == codes.end() ? std::string() : it->second;
  });
  table.Run();
  std::set<int32_t> listed;
  for (const TWarnFinding& f : table.Group(2)->Findings) listed.insert(f.Ident);
  EXPECT_EQ(listed, (std::set<int32_t>{10, 102, 103}));

  // The dialog, then the login run: skipped with Shift held, without
  // privilege 102 or with the option off; shown when there are findings.
  int shown = 0;
  context.Dialogs.OnModal(&ShowSysInfo, [&](TfmSysInfo& form) {
    ++shown;
    EXPECT_EQ(form.Tree()->topLevelItemCount(), 5);
    EXPECT_EQ(form.Description(), "Please, select item to view description");
    form.Tree()->setCurrentItem(form.Tree()->topLevelItem(0)->child(0));
    EXPECT_NE(form.Description().find("illegal"), std::string::npos);
    form.show();
    EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmSysInfo"));
    form.OnStart()->setChecked(false);
  });
  bool option = true;
  AnalyzeOnStartHook.Set([&] { return option; });
  SetAnalyzeOnStartHook.Set([&](bool on) { option = on; });
  bool shift = true;
  ShiftHeldHook.Set([&] { return shift; });
  EXPECT_FALSE(SettingsAnalysisAtLogin(context.Dialogs));
  shift = false;
  EXPECT_TRUE(SettingsAnalysisAtLogin(context.Dialogs));
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(option) << "unchecking the box turns the login run off";
  EXPECT_FALSE(SettingsAnalysisAtLogin(context.Dialogs));
  EXPECT_TRUE(RunSettingsAnalysis(context.Dialogs, true)) << "the menu command runs it anyway";
  EXPECT_EQ(shown, 2);
  // With the option on again, findings already shown at a login do not stop the next one.
  ProgramSettings().SetValue(kShownFindingsSetting, "");
  option = true;
  EXPECT_TRUE(SettingsAnalysisAtLogin(context.Dialogs)) << "findings not shown before";
  option = true;
  EXPECT_FALSE(SettingsAnalysisAtLogin(context.Dialogs)) << "nothing new";
  EXPECT_EQ(shown, 3);
  AnalyzeOnStartHook.Reset();
  SetAnalyzeOnStartHook.Reset();
  ShiftHeldHook.Reset();
}

TEST_F(ItemHistoryChain, TheSetEditorShowsTypesAndTogglesTheDemosPrivileges) {
  LoginAsManager();
  const TPropInfo* prop = TRole::StaticClass()->FindProperty("Privileges");
  ASSERT_NE(prop, nullptr);
  TRole a, b;
  TLongSetProperty editor(nullptr, 1, nullptr);
  editor.SetDialogs(test::CurrentProgramDialogs());
  editor.SetPropEntry(0, &a, prop);
  ASSERT_EQ(editor.GetElementRefNo(), kPrivilegesRefNo);
  ASSERT_EQ(editor.Elements().size(), 9u);
  std::string text;
  editor.GetValueText(text);
  EXPECT_EQ(text, "[]");
  SetBitsTo(*a.GetPrivileges(), {240, 1});
  editor.GetValueText(text);
  EXPECT_EQ(text, "[Edit employees, View references]");

  // Typed lists match captions without case; bits that name no element stay.
  std::vector<std::string> asked;
  bool answer = false;
  context.Dialogs.OnQuestion = [&](const std::string& q) {
    asked.push_back(q);
    return answer;
  };
  SetBitsTo(*a.GetPrivileges(), {1, 200});
  editor.SetValue("[change PASSWORDS, view references]");
  EXPECT_EQ(BitsText(*a.GetPrivileges()), "4,200,240");
  EXPECT_TRUE(asked.empty());
  editor.SetValue("");
  EXPECT_EQ(asked, std::vector<std::string>{"Do you really want to clear ALL fields?"});
  EXPECT_EQ(BitsText(*a.GetPrivileges()), "4,200,240") << "No keeps the set";
  answer = true;
  editor.SetValue("[]");
  EXPECT_EQ(BitsText(*a.GetPrivileges()), "200");

  // The buttons act on the elements only; "*" twice gives the set back.
  struct Press {
    int button;
    const char* after;
  } presses[] = {{1, "1,3,4,5,83,92,200,240,241,242"}, {2, "200"}, {3, "1,3,4,5,83,92,200,240,241,242"}, {3, "200"}};
  for (const Press& p : presses) {
    TEditInfo info;
    info.ButtonIndex = p.button;
    editor.ButtonClick(info);
    EXPECT_EQ(BitsText(*a.GetPrivileges()), p.after) << "button " << p.button;
  }

  // Two objects: the row and the element rows that differ are not common.
  SetBitsTo(*a.GetPrivileges(), {1, 240});
  SetBitsTo(*b.GetPrivileges(), {240});
  TLongSetProperty both(nullptr, 2, nullptr);
  both.SetDialogs(test::CurrentProgramDialogs());
  both.SetPropEntry(0, &a, prop);
  both.SetPropEntry(1, &b, prop);
  EXPECT_FALSE(both.AllEqual());
  std::map<std::string, bool> common;
  both.GetProperties(nullptr, [&](TvqPropertyEditor* row) {
    std::string name;
    row->GetName(name);
    common[name] = row->AllEqual();
    delete row;
  });
  EXPECT_FALSE(common.at("Edit employees"));
  EXPECT_TRUE(common.at("View references"));

  // The chooser: the groups with their privileges; a group's state follows its leaves.
  SetBitsTo(*a.GetPrivileges(), {240, 241});
  int runs = 0;
  context.Dialogs.OnModal(&RunLongSetChooser, [&](TLongSetChooseModel& m) {
    ++runs;
    EXPECT_EQ(m.TopNodes().size(), 2u);
    if (m.TopNodes().size() != 2u) return false;
    EXPECT_EQ(m.Nodes()[size_t(m.TopNodes()[0])].Caption, "Restaurant");
    const int restaurant = m.TopNodes()[0];
    EXPECT_EQ(m.State(restaurant), TLongSetChooseModel::kPartly);
    m.Toggle(restaurant, TLongSetChooseModel::tToggle);
    EXPECT_EQ(m.State(restaurant), TLongSetChooseModel::kFully);
    m.Toggle(m.FindNode("Backup and restore"), TLongSetChooseModel::tToggle);
    EXPECT_EQ(m.State(restaurant), TLongSetChooseModel::kPartly);
    m.Toggle(m.FindNode("Backup and restore"), TLongSetChooseModel::tToggle);
    m.Toggle(restaurant, TLongSetChooseModel::tToggle);
    EXPECT_EQ(m.State(restaurant), TLongSetChooseModel::kUnchecked) << "a full group's click clears it";
    m.Toggle(m.FindNode("Edit roles"), TLongSetChooseModel::tSet);
    TfmLongSetChoose form(m);
    form.show();
    EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmLongSetChoose"));
    return true;
  });
  EXPECT_NO_THROW(editor.Edit(false));
  EXPECT_EQ(BitsText(*a.GetPrivileges()), "3");
  // OK without a change records nothing.
  context.Dialogs.OnModal(&RunLongSetChooser, [](TLongSetChooseModel&) { return true; });
  EXPECT_THROW(editor.Edit(false), EPropertyUnchanged);
  EXPECT_EQ(runs, 1);
}

TEST_F(ItemHistoryChain, APrivilegeTakesItsChainAlongOnlyWhenTheUserHoldsEveryLink) {
  LoginAsManager();
  const TPropInfo* prop = TRole::StaticClass()->FindProperty("Privileges");
  TRole role;
  ASSERT_EQ(GetPropertyEditorClass(prop, &role), TPrivilegesEdit::StaticEditorClass());
  TPrivilegesEdit editor(nullptr, 1, nullptr);
  editor.SetDialogs(test::CurrentProgramDialogs());
  editor.SetPropEntry(0, &role, prop);
  auto element = [&](const std::string& caption) { return ElementRow(editor, caption); };
  // Edit includes view, delete includes edit: switching on goes up the
  // chain, switching off goes down it.
  struct Case {
    std::initializer_list<int32_t> before;
    const char* element;
    const char* value;
    const char* after;
  } cases[] = {
      {{}, "View references", "True", "240,241,242"},
      {{240, 241, 242}, "Delete references", "False", ""},
      {{240, 241, 242}, "Edit references", "False", "242"},
      {{}, "Edit references", "True", "241,242"},
  };
  for (const Case& c : cases) {
    SetBitsTo(*role.GetPrivileges(), c.before);
    element(c.element)->SetValue(c.value);
    EXPECT_EQ(BitsText(*role.GetPrivileges()), c.after) << c.element << " " << c.value;
  }
  // Maria lacks 83; without 242 she can not switch on what takes 242 along.
  SetBitsTo(*role.GetPrivileges(), {5});
  EXPECT_THROW(element("Backup and restore")->SetValue("True"), Exception);
  TManUserInfo saved;
  saved.Assign(&CurrentManUser());
  CurrentManUser().GetPrivileges()->Exclude(242);
  EXPECT_THROW(element("View references")->SetValue("True"), Exception);
  EXPECT_THROW(editor.SetValue("[View references]"), Exception);
  CurrentManUser().Assign(&saved);
  EXPECT_EQ(BitsText(*role.GetPrivileges()), "5") << "a refused switch changes nothing";
}

}  // namespace
}  // namespace vq::test
