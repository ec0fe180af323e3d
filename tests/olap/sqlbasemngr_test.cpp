// The driver manager over configurations of collection 147, and the "SQL
// Settings" item with its test of a login.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>

#include "configs.h"
#include "fakesql.h"
#include "inspector/settings/settingsform.h"
#include "inspector/settings/settingsitem.h"
#include "kernel/taskkernel.h"
#include "olap/sql/pgdriver.h"
#include "olap/sql/sqlbasemngr.h"
#include "olap/sql/sqlconfig.h"
#include "support/currentdialogs.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

TEST(SQLBaseManager, DriversComeFromTheConfigurationChain) {
  TReportConfigs refs;
  TTempFolder data("vqsqldata");
  SQLDataFolderHook.Set([&] { return data.Path(); });
  TExtBaseConfig* root = refs.Config(1, 0,
                                     {{ebtDBSQLClass, "TVQ7dbPostgres"},
                                      {ebtBatchDelim, "GO"},
                                      {ebtSQLTypeMap, "ftInteger=integer"},
                                      {ebtSQLConnInit, "set datestyle to ISO"},
                                      {ebtLowImportData, std::string(120, 'x')}});
  root->FBaseParams = TADOConnectionString("Data Source=root");
  root->FFieldNameSZ = 30;
  root->FUpcaseNames = true;
  root->FQualifierCH = "\"";
  TExtBaseConfig* child = refs.Config(2, 1, {{ebtBatchDelim, "go"}});
  child->FBaseParams = TADOConnectionString("Data Source=child");
  refs.Config(3, 2, {{ebtDBSQLClass, "TNoSuchDriver"}});
  refs.Parameter(197, 1);

  std::unique_ptr<TVQ7dbSQL> db = CreateSQLBase(2);
  EXPECT_NE(dynamic_cast<TVQ7dbPostgres*>(db.get()), nullptr);  // the class of the configuration based on
  EXPECT_EQ(db->BaseParams, "Data Source=child");
  EXPECT_EQ(db->BatchDelim, "go");
  EXPECT_EQ(db->SQLConnInit, "set datestyle to ISO");
  EXPECT_EQ(db->TypeText(TFieldType::ftInteger, 0), "integer");
  EXPECT_EQ(db->FieldNameSZ, 0);  // own values are not inherited
  EXPECT_EQ(db->ExportLowImportDataExe.size(), 100u);
  EXPECT_EQ(db->ConfigIdent, 1);
  EXPECT_EQ(db->QueryLoggingType, TQueryLoggingType::ltAll);
  EXPECT_EQ(db->QueryLoggingPath(), data.Path() + "/SQLDebug/");
  EXPECT_TRUE(std::filesystem::is_directory(data.Path() + "/SQLDebug"));
  EXPECT_EQ(CreateSQLBase(2, "Data Source=given")->BaseParams, "Data Source=given");

  std::unique_ptr<TVQ7dbSQL> fallback = CreateSQLBase(3);
  const TVQ7dbSQL& made = *fallback;
  EXPECT_EQ(typeid(made), typeid(TVQ7dbSQL));
  EXPECT_THROW(CreateSQLBase(99), Exception);
  SQLDataFolderHook.Reset();
}

TEST(SQLBaseManager, QueriesBegunInNoSwitchModeStayOffTheWorker) {
  TReportConfigs refs;
  refs.Config(1, 0, {});
  TFakeSQLScope fake;
  std::unique_ptr<TVQ7dbSQL> db = CreateSQLBase(1);
  ASSERT_TRUE(db->GetOption(2));  // UseAsyncSQL by default
  db->ExecuteSQL("select 1", efExec | efFree);
  EXPECT_NE(fake->Runs.back().Thread, std::this_thread::get_id());
  EXPECT_FALSE(db->GetOption(3));
  SetNoSwitchMode(true);
  db->ExecuteSQL("select 2", efExec | efFree);
  SetNoSwitchMode(false);
  EXPECT_EQ(fake->Runs.back().Thread, std::this_thread::get_id());
  EXPECT_EQ(fake->Runs.size(), 2u);
}

// A link check that accepts one password.
class TOnePassword final : public ILinkChck {
 public:
  void CheckLink(const std::string& user, const std::string& password) override {
    ++calls;
    if (user != "rep" || password != "right") throw Exception("login failed for " + user);
  }
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    if (iid != ILinkChck::IID && iid != IInterface::IID) return E_NOINTERFACE;
    *obj = static_cast<ILinkChck*>(this);
    _AddRef();
    return S_OK;
  }
  std::int32_t _AddRef() override { return ++refs; }
  std::int32_t _Release() override { return --refs; }
  int calls = 0, refs = 0;
};

TEST(SQLSettings, OkOnlyAfterASuccessfulTestOfTheValuesShown) {
  TOnePassword check;
  TSQLConfig item;
  EXPECT_THROW(item.SetArgs({TVarRec("rep"), TVarRec("right")}), EConvertError);
  item.SetArgs({TVarRec("rep"), TVarRec("wrong"), TVarRec(static_cast<IInterface*>(&check))});
  TSettingsFormModel form(item, "", test::CurrentProgramDialogs());
  EXPECT_EQ(form.Caption(), "SQL Settings");
  EXPECT_EQ(item.GetActionCaption("CheckADOLink"), "Test");
  EXPECT_FALSE(form.OkEnabled());
  EXPECT_THROW(item.RunAction("CheckADOLink"), Exception);
  EXPECT_FALSE(form.OkEnabled());
  item.SetPasswordStr(TPasswordString("right"));
  item.RunAction("CheckADOLink");
  EXPECT_TRUE(form.OkEnabled());
  item.SetPasswordStr(TPasswordString("right"));  // any change needs a new test
  EXPECT_FALSE(form.OkEnabled());
  item.RunAction("CheckADOLink");
  item.SetUserNameStr("rep");
  EXPECT_FALSE(item.Checked());
  EXPECT_EQ(check.calls, 3);
  EXPECT_TRUE(item.StoredProperties().empty());
}

// The dialog: OK follows the test of the login shown.
TEST(SQLSettings, TheDialogEnablesOkAfterTheTest) {
  EnsureApplication();
  TOnePassword check;
  TSQLConfig item;
  item.SetArgs({TVarRec("rep"), TVarRec("right"), TVarRec(static_cast<IInterface*>(&check))});
  TTempFolder temp("vqsqlsettings");
  TSettingsFormModel model(item, temp.File("user.ini"), test::CurrentProgramDialogs());
  TfmSettingsForm form(model);
  EXPECT_EQ(form.windowTitle().toStdString(), "SQL Settings");
  EXPECT_FALSE(form.OkButton()->isEnabled());
  item.RunAction("CheckADOLink");
  form.UpdateOk();
  EXPECT_TRUE(form.OkButton()->isEnabled());
  form.resize(420, 200);
  form.show();
  EXPECT_TRUE(uitest::SaveScreenshot(form, "olap_sql_settings"));
}

}  // namespace
}  // namespace vq::test
