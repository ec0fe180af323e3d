// The data export's operation words and steps, by its options and by whether
// the chosen configuration has a root; the settings item that runs them, on
// its own and against a real vq7refserv exporting into a private PostgreSQL
// cluster.
#include "shell/exchange/adoexport.h"

#include "shell/exchange/adoaliases.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QPushButton>

#include "core/text/localize.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/manuser.h"
#include "inspector/base/propaliases.h"
#include "inspector/base/propreg.h"
#include "inspector/settings/settingsform.h"
#include "kernel/net_support.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/rescontainer.h"
#include "refs/sync/refremote.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "shell/frame/managerhooks.h"
#include "support/childprocess.h"
#include "support/currentdialogs.h"
#include "support/fakeinspectordata.h"
#include "support/pgcluster.h"
#include "support/scriptedcontext.h"
#include "support/serverprocess.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq::shelltest {
namespace {

TEST(ADOExport, TheOperationWordFollowsTheOptionsAndTheRootConfiguration) {
  const struct {
    uint8_t options;
    int32_t root;
    int32_t word;
  } cases[] = {
      {kADOExportDefaultOptions, 5, 32 | 1024},
      {kADOExportDefaultOptions, -1, 32 | 1024 | 6164},
      {adoStructureOnly, 5, 1 | 1024},
      {adoTableCopyMode, 5, 0},
      {adoStructureOnly | adoDescription | adoTableCopyMode, -1, 1 | 32 | 6164},
      {0, -1, 1024 | 6164},
  };
  for (const auto& c : cases) EXPECT_EQ(ADOExportOperationWord(c.options, c.root), c.word) << int(c.options);
  // 6164 is bits 2, 4, 11 and 12.
  EXPECT_EQ(kADONoRootWord, (1 << 2) | (1 << 4) | (1 << 11) | (1 << 12));
}

TEST(ADOExport, TheStepsRunPerDatabaseThenTheFollowUps) {
  using Steps = std::vector<std::tuple<std::string, std::string, int32_t>>;
  auto steps = [](uint8_t options, int32_t root) {
    Steps out;
    for (const TADOExportStep& s : ADOExportSteps(options, root)) out.emplace_back(s.Message, s.BaseName, s.Word);
    return out;
  };
  EXPECT_EQ(steps(kADOExportDefaultOptions, 5), (Steps{{"Exporting references DB...", "vq7", 1056},
                                                       {"Exporting checks DB...", "CheckBase", 1056},
                                                       {"Exporting logbook DB...", "vq7log", 1056},
                                                       {"Creating Tessary objects...", "", 256}}));
  // Without a root configuration the follow-ups are not offered.
  EXPECT_EQ(steps(adoExportVQ7db | adoConfigureParameters | adoCreateVQObjects, -1),
            (Steps{{"Exporting references DB...", "vq7", 1024 | 6164}}));
  EXPECT_EQ(EffectiveADOOptions(kADOExportDefaultOptions, -1), kADOExportDefaultOptions & ~adoCreateVQObjects);
  EXPECT_EQ(steps(adoConfigureParameters, 5), (Steps{{"Configuring Tessary parameters...", "", 128}}));
  // Nothing chosen: no step, only the closing message is left.
  EXPECT_TRUE(steps(0, 5).empty());
  const TADOExportStep test = ADOConnectionTestStep();
  EXPECT_EQ(test.BaseName, "");
  EXPECT_EQ(test.Word, 0);
}

// The item's calls, steps and closing message, recorded; a step may fail.
class ADOExportSettings : public uitest::GuiFixture {
 protected:
  test::TScriptedContext context;
  void SetUp() override {
    ADOExportCallHook.Set([this](int32_t config, const std::string& user, const std::string& password,
                                 const std::string& base, int32_t word) {
      Calls.push_back(std::to_string(config) + " " + user + " " + password + " [" + base + "] " + std::to_string(word));
      if (base == FailingBase) throw EReferentException("VQ7SRV");
    });
    ADOExportRunStepHook.Set([this](const std::string& message, const std::function<void()>& step) {
      Calls.push_back(message);
      step();
    });
    context.Dialogs.OnMessage = [this](TMessageKind, const std::string& message) {
      Calls.push_back("done " + message);
    };
    // Captions for every class; the fixture has no check tables.
    captions_.SetAsText("Name=Item name\n");
    aliasData_ = std::make_unique<test::TFakeInspectorData>();
    aliasData_->Aliases = [this](TvqAliasGroupRec& rec) {
      rec.Entries[0] = &captions_;
      return true;
    };
    ADOExportDescriptionsHook.Set([this](const std::string& file, const std::string& destination) {
      std::ifstream in(file, std::ios::binary);
      const std::vector<TContainerFile> files = ContainerFiles(
          ReadResourceContainer(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
      Described.push_back(destination + " " + (files.empty() ? "" : files.front().Path + "=" + files.front().Data));
      Calls.push_back("describe");
    });
  }
  void TearDown() override {
    aliasData_.reset();
    ADOExportDescriptionsHook.Reset();
    ADOExportCallHook.Reset();
    ADOExportRunStepHook.Reset();
    if (configs_ != nullptr) StopBaseReferenceManager();  // frees the collection
    RefCollectionNames()[kExtBaseConfigsRefNo].clear();
  }
  // Configurations 1 (own root), 2 based on 1.
  void MakeConfigs() {
    StartBaseReferenceManager(false, "STATION1");
    RefCollectionNames()[kExtBaseConfigsRefNo] = "EXTBASECONFIGS";
    configs_ = new TReferentCollection(TExtBaseConfig::StaticClass(), 4, 4);
    configs_->SetName("EXTBASECONFIGS");
    configs_->CreateItem(1);
    static_cast<TExtBaseConfig*>(configs_->CreateItem(2))->FBasedOnConf = 1;
    configs_->MarkLoaded();
  }
  static bool Shown(TSettingsItem& item, const std::string& name) {
    bool show = true;
    item.ShowProperty(name, show);
    return show;
  }

  std::vector<std::string> Calls;
  std::vector<std::string> Described;  // the containers uploaded ahead: destination and first file
  TvqAliases captions_;
  std::unique_ptr<test::TFakeInspectorData> aliasData_;
  std::string FailingBase = "(none)";
  TReferentCollection* configs_ = nullptr;
};

TEST_F(ADOExportSettings, OkWaitsForATestSinceTheLastChangeOfTheConnection) {
  MakeConfigs();
  TADOexportSettings item;
  TSettingsFormModel model(item, test::TTempFolder().File("user.ini"), test::CurrentProgramDialogs());
  EXPECT_EQ(item.Options(), kADOExportDefaultOptions);
  EXPECT_FALSE(model.OkEnabled());
  // No configuration: the test names the missing property and calls nothing.
  EXPECT_THROW(item.RunAction("CheckADOLink"), Exception);
  EXPECT_TRUE(Calls.empty());
  EXPECT_FALSE(model.OkEnabled());

  item.SetADOBaseSett(TLinkToExtBaseConfigNoPresets(2));
  item.SetADOBaseUser("writer");
  item.SetADOBasePass(TPasswordString("pw"));
  item.RunAction("CheckADOLink");
  EXPECT_EQ(Calls, (std::vector<std::string>{"Checking DB connection...", "2 writer pw [] 0"}));
  EXPECT_TRUE(model.OkEnabled());
  // Setting the same values keeps the test; any change drops it.
  item.SetADOBaseUser("writer");
  item.SetStructureOnly(true);
  EXPECT_TRUE(model.OkEnabled());
  const std::function<void()> changes[] = {
      [&] { item.SetADOBaseSett(TLinkToExtBaseConfigNoPresets(1)); },
      [&] { item.SetADOBaseUser("other"); },
      [&] { item.SetADOBasePass(TPasswordString("other")); },
  };
  for (const auto& change : changes) {
    item.RunAction("CheckADOLink");
    ASSERT_TRUE(model.OkEnabled());
    change();
    EXPECT_FALSE(model.OkEnabled());
  }
  // A failed test leaves OK off.
  item.RunAction("CheckADOLink");
  FailingBase = "";
  item.SetADOBaseUser("third");
  EXPECT_THROW(item.RunAction("CheckADOLink"), EReferentException);
  EXPECT_FALSE(model.OkEnabled());
  // The password is never edited in the grid, and the configuration may not be empty.
  bool edit = true, empty = true;
  item.EditProperty("ADOBasePass", edit);
  item.AllowEmptyProperty("ADOBaseSett", empty);
  EXPECT_FALSE(edit);
  EXPECT_FALSE(empty);
}

TEST_F(ADOExportSettings, OkayRunsTheStepsInOrderAndStopsAtTheFirstFailure) {
  MakeConfigs();
  TADOexportSettings item;
  item.SetADOBaseSett(TLinkToExtBaseConfigNoPresets(2));
  item.SetADOBaseUser("u");
  item.SetADOBasePass(TPasswordString("p"));
  EXPECT_EQ(item.RootConfig(), 1);
  EXPECT_TRUE(Shown(item, "CreateVQObjects"));
  EXPECT_TRUE(Shown(item, "ConfigureParameters"));
  item.RunAction("Okay");
  // The references' captions go ahead of their step, inside it; the fixture
  // has no check tables, and the logbook has no descriptions.
  EXPECT_EQ(Calls, (std::vector<std::string>{
                       "Exporting references DB...", "describe", "2 u p [vq7] 1056", "Exporting checks DB...",
                       "2 u p [CheckBase] 1056", "Exporting logbook DB...", "2 u p [vq7log] 1056",
                       "Creating Tessary objects...", "2 u p [] 256", "done Export completed successfully."}));
  EXPECT_EQ(Described, (std::vector<std::string>{"%TEMP%\\srvVQ7Aliases.VQ7bak MVQ7Aliases=Name=Item name\n"}));
  Described.clear();
  item.SetDescription(false);
  item.RunAction("Okay");
  EXPECT_TRUE(Described.empty());
  item.SetDescription(true);
  // The server refuses the checks database: nothing after it runs, no closing message.
  Calls.clear();
  FailingBase = "CheckBase";
  EXPECT_THROW(item.RunAction("Okay"), EReferentException);
  EXPECT_EQ(Calls, (std::vector<std::string>{"Exporting references DB...", "describe", "2 u p [vq7] 1056",
                                             "Exporting checks DB...", "2 u p [CheckBase] 1056"}));
  // Nothing chosen: only the message.
  Calls.clear();
  item.SetOptions(0);
  item.RunAction("Okay");
  EXPECT_EQ(Calls, (std::vector<std::string>{"done Export completed successfully."}));
  // A configuration that is not there has no root: the follow-ups hide and 6164 joins the word.
  Calls.clear();
  item.SetADOBaseSett(TLinkToExtBaseConfigNoPresets(9));
  item.SetOptions(adoExportVQ7db | adoDescription | adoCreateVQObjects | adoConfigureParameters);
  EXPECT_EQ(item.RootConfig(), -1);
  EXPECT_FALSE(Shown(item, "CreateVQObjects"));
  EXPECT_FALSE(Shown(item, "ConfigureParameters"));
  EXPECT_TRUE(Shown(item, "StructureOnly"));
  item.RunAction("Okay");
  EXPECT_EQ(Calls, (std::vector<std::string>{"Exporting references DB...", "describe", "9 u p [vq7] 7220",
                                             "done Export completed successfully."}));
}

// The files behind the container: the captions of the alias group for
// every class in the main and the alternative language, the check tables'
// fields, and nothing at all where there is nothing to describe.
class ADOExportDescriptions : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    aliases_.SetAsText("[Main=Main data]\nName=Item name//shown first\nCode=Item code\n");
    aliases_.Translate = true;
    aliasData_ = std::make_unique<test::TFakeInspectorData>();
    aliasData_->Aliases = [this](TvqAliasGroupRec& rec) {
      rec.Entries[0] = &aliases_;
      languages_.push_back(rec.Language);
      return true;
    };
  }
  void TearDown() override {
    aliasData_.reset();
    DictList().Clear();
    if (tables_ != nullptr) StopBaseReferenceManager();
    RefCollectionNames()[kCheckTablesRefNo].clear();
  }
  static std::vector<TContainerFile> Files(const std::string& container) {
    std::ifstream in(container, std::ios::binary);
    return ContainerFiles(
        ReadResourceContainer(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
  }
  static std::string Listing(const std::vector<TContainerFile>& files) {
    std::string out;
    for (const TContainerFile& f : files) out += "<" + f.Path + ">" + f.Data;
    return out;
  }
  TvqAliases aliases_;
  std::unique_ptr<test::TFakeInspectorData> aliasData_;
  std::vector<std::string> languages_;
  TReferentCollection* tables_ = nullptr;
  test::TTempFolder temp_{"vqadodesc"};
};

TEST_F(ADOExportDescriptions, BothLanguagesAreWrittenAndTheActiveOneComesBack) {
  // Without a second language only the main file.
  std::string container = BuildExportDescriptions("VQ7", temp_.Path());
  ASSERT_FALSE(container.empty());
  EXPECT_EQ(std::filesystem::path(container).filename(), "manVQ7Aliases.VQ7bak");
  EXPECT_EQ(Listing(Files(container)), "<MVQ7Aliases>[Main=Main data]\nName=Item name//shown first\nCode=Item code\n");

  auto german = std::make_unique<TDictionary>();
  german->LangName = "German";
  german->Ext = ".GER";
  german->AddTranslate("Item name //shown first", "Artikelname //zuerst gezeigt", false);
  DictList().Add(std::move(german));
  ASSERT_EQ(DictList().GetDictCount(), 2);
  DictList().SetActiveDictIndex(1, false);
  languages_.clear();
  container = BuildExportDescriptions("vq7", temp_.Path());
  EXPECT_EQ(Listing(Files(container)),
            "<AVQ7Aliases>[Main=Main data]\nName=Artikelname//zuerst gezeigt\nCode=Item code\n"
            "<MVQ7Aliases>[Main=Main data]\nName=Item name//shown first\nCode=Item code\n");
  EXPECT_EQ(languages_, (std::vector<std::string>{"ENG", "GER"}));
  EXPECT_EQ(DictList().GetActiveDictIndex(), 1);

  // No alias group, or a base without descriptions: nothing, and nothing left behind.
  aliasData_->Aliases = [](TvqAliasGroupRec&) { return false; };
  const std::size_t before = std::distance(std::filesystem::directory_iterator(temp_.Path()), {});
  for (const char* base : {"VQ7", "vq7log", "CheckBase", ""})
    EXPECT_EQ(BuildExportDescriptions(base, temp_.Path()), "");
  EXPECT_EQ(std::size_t(std::distance(std::filesystem::directory_iterator(temp_.Path()), {})), before);
}

TEST_F(ADOExportDescriptions, CheckTablesDescribeTheirFields) {
  StartBaseReferenceManager(false, "STATION1");
  RefCollectionNames()[kCheckTablesRefNo] = "CHECKTABLES";
  tables_ = new TCheckTables;
  tables_->SetName("CHECKTABLES");
  auto* checks = static_cast<TCheckTable*>(tables_->CreateItem(1));
  checks->FTableName = String32("CHECKS");
  auto* total = static_cast<TCheckTableField*>(checks->GetFields()->CreateItem(1));
  total->FFieldName = String32("SUM");
  total->FDesc = String255("Check total");
  total->FName = dynstr040("Total");
  auto* plain = static_cast<TCheckTableField*>(checks->GetFields()->CreateItem(2));
  plain->FFieldName = String32("GUESTS");
  static_cast<TCheckTable*>(tables_->CreateItem(2))->FTableName = String32("EMPTYTABLE");
  tables_->MarkLoaded();
  const std::string container = BuildExportDescriptions("checkbase", temp_.Path());
  ASSERT_FALSE(container.empty());
  EXPECT_EQ(std::filesystem::path(container).filename(), "manChkAliases.VQ7bak");
  EXPECT_EQ(Listing(Files(container)), "<MCHECKS>SUM=Check total//Total\nGUESTS//GUESTS\n");
}

// The manager logged in on a real vq7refserv from the demo folder whose
// reporting configuration names a private cluster.
class ADOExportAgainstServer : public uitest::GuiFixture {
 protected:
  test::TScriptedContext context;
  static void SetUpTestSuite() { cluster_ = new test::PgCluster; }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override {
    const std::string demo = temp_.File("demo");
    std::string output;
    password_ = test::InitDemoFolder(VQ7REFSERV_PATH, demo, output);
    ASSERT_FALSE(password_.empty()) << output;
    Psql("DROP DATABASE IF EXISTS shellreports");
    Psql("DROP ROLE IF EXISTS shellwriter");
    Psql("CREATE ROLE shellwriter LOGIN PASSWORD 'Shell-writer-pw'");
    Psql("CREATE DATABASE shellreports OWNER shellwriter");
    // The configuration as an administrator would have set it before.
    database_ = demo + "/data/vq7.sqlite";
    const std::string params =
        "Provider=PostgreSQL;Data Source=" + cluster_->SocketFolder() + ";Initial Catalog=shellreports";
    ASSERT_EQ(SQLiteCount("UPDATE EXTBASECONFIGS SET BaseParams = '" + params + "' WHERE SIFR = 1"), 0);
    server_ = std::make_unique<test::TServerProcess>(demo + "/vq7refserv.ini");
    const std::string first = server_->FirstLine();
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    TMemIniFile ini(demo + "/vq7refserv.ini");
    manager_ = std::make_unique<TNetKernel>(test::Station("MAN1", ini.ReadString("Network", "Credential", "")));
    manager_->SetServerAddress("VQ7SRV", "127.0.0.1:" + first.substr(5));
    manager_->Start();
    SetNetKernel(manager_.get());
    RefServerName = "VQ7SRV";
    // The export's closing message is an information, the dialog's failure an error.
    context.Dialogs.OnMessage = [this](TMessageKind kind, const std::string& message) {
      (kind == TMessageKind::Error ? error_ : done_) = message;
    };
  }
  void TearDown() override {
    if (manager_) {
      TBatonRelease release;
      manager_->Stop();
    }
    SetNetKernel(nullptr);
    RefServerName.clear();
    server_.reset();
  }
  static std::string Psql(const std::string& sql, const std::string& database = "postgres") {
    FILE* pipe = popen((test::PgBin() + "/psql -X -q -At -h '" + cluster_->SocketFolder() + "' -U vq -d " + database +
                        " -c \"" + sql + "\" 2>&1")
                           .c_str(),
                       "r");
    std::string out;
    char chunk[256];
    while (pipe && fgets(chunk, sizeof chunk, pipe)) out += chunk;
    if (pipe) pclose(pipe);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // The first column of the statement's first row in the server's database (0 without rows).
  long long SQLiteCount(const std::string& sql) {
    sqlite3* db = nullptr;
    long long value = 0;
    if (sqlite3_open(database_.c_str(), &db) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
  }

  static test::PgCluster* cluster_;
  test::TTempFolder temp_{"vqadoshell"};
  std::string password_, database_, done_, error_;
  std::unique_ptr<test::TServerProcess> server_;
  std::unique_ptr<TNetKernel> manager_;
};

test::PgCluster* ADOExportAgainstServer::cluster_ = nullptr;

TEST_F(ADOExportAgainstServer, TheSettingsFormTestsTheLinkAndExportsTheReferences) {
  TManUserInfo record;
  DoUserLogin("VQ7SRV", "Admin", password_, record, 20000);
  TADOexportSettings item;
  TSettingsFormModel model(item, temp_.File("user.ini"), test::CurrentProgramDialogs());
  item.SetADOBaseSett(TLinkToExtBaseConfigNoPresets(1));
  item.SetADOBaseUser("shellwriter");
  item.SetADOBasePass(TPasswordString("wrong-pw"));
  EXPECT_THROW(item.RunAction("CheckADOLink"), ERPCRunCdeclException);
  EXPECT_FALSE(model.OkEnabled());
  item.SetADOBasePass(TPasswordString("Shell-writer-pw"));
  item.RunAction("CheckADOLink");
  ASSERT_TRUE(model.OkEnabled());
  {
    RegisterStandardPropertyEditors();  // the password's masking editor among them
    TfmSettingsForm form(model);
    EXPECT_EQ(form.windowTitle().toStdString(), "Data Export Settings");
    EXPECT_TRUE(form.OkButton()->isEnabled());
    bool testButton = false;
    for (QPushButton* button : form.findChildren<QPushButton*>()) testButton |= button->text() == "Test";
    EXPECT_TRUE(testButton);
    form.resize(460, 420);
    form.show();
    EXPECT_TRUE(uitest::SaveScreenshot(form, "TADOexportSettings"));
  }
  // The captions the manager's aliases give travel ahead and become the columns' comments.
  TvqAliases captions;
  captions.SetAsText("[Main=Main data]\nBaseParams=Connection of the external base//how to reach it\n");
  test::TFakeInspectorData aliasData;
  aliasData.Aliases = [&captions](TvqAliasGroupRec& rec) {
    rec.Entries[0] = &captions;
    return true;
  };
  // The references only: this server keeps no other database.
  item.SetOptions(adoExportVQ7db | adoDescription);
  EXPECT_TRUE(model.Ok()) << model.LastError << error_;
  EXPECT_EQ(done_, "Export completed successfully.");
  EXPECT_EQ(Psql("SELECT col_description(attrelid, attnum) FROM pg_attribute WHERE attrelid = "
                 "'\\\"EXTBASECONFIGS\\\"'::regclass AND attname = 'BaseParams'",
                 "shellreports"),
            "Connection of the external base");
  // Columns the aliases do not name stay without one.
  EXPECT_EQ(Psql("SELECT count(*) FROM pg_description d JOIN pg_class c ON c.oid = d.objoid WHERE "
                 "c.relname = 'EXTBASECONFIGS'",
                 "shellreports"),
            "1");
  const long long tables = SQLiteCount("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
  EXPECT_EQ(Psql("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'", "shellreports"), std::to_string(tables));
  for (const char* table : {"CURRENCIES", "EXTBASECONFIGS", "CASHGROUPS"})
    EXPECT_EQ(Psql(std::string("SELECT count(*) FROM \\\"") + table + "\\\"", "shellreports"),
              std::to_string(SQLiteCount(std::string("SELECT count(*) FROM ") + table)))
        << table;
  // The default options ask for the checks database too: the server's refusal is the form's error.
  done_.clear();
  item.SetOptions(kADOExportDefaultOptions);
  EXPECT_FALSE(model.Ok());
  EXPECT_NE(model.LastError.find("keeps no checks database"), std::string::npos) << model.LastError;
  EXPECT_EQ(error_, model.LastError);
  EXPECT_EQ(done_, "");
}

}  // namespace
}  // namespace vq::shelltest
