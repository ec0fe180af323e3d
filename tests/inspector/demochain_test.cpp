// The inspector over the demo chain: vq7refserv --init-demo makes a data
// folder in a temporary folder, vq7refserv serves it on loopback as a child
// process, the manager's login hooks load every collection, and the
// inspector shows the menu's dishes.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>

#include "core/rpc.h"
#include "domain/aliases.h"
#include "domain/classinfos.h"
#include "domain/manuser.h"
#include "domain/menuitems.h"
#include "inspector/inspectorview.h"
#include "inspector/inspsettings.h"
#include "inspector/objinspector.h"
#include "inspector/propaliases.h"
#include "kernel/net_support.h"
#include "refload/refloader.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "refs/serverfuncs.h"
#include "rtl/inifiles.h"
#include "shell/managerhooks.h"
#include "shell/shellhooks.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

extern char** environ;

namespace vq::test {
namespace {

constexpr const char* kDemoServer = "VQ7SRV";

// vq7refserv on the demo folder; its first output line names its port.
class TServerProcess {
 public:
  explicit TServerProcess(const std::string& ini) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = VQ7REFSERV_PATH;
    std::vector<char*> argv{program.data(), const_cast<char*>(ini.c_str()), nullptr};
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = fdopen(out[0], "r");
    if (rc != 0) throw std::runtime_error("cannot start vq7refserv");
  }
  ~TServerProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (output_) fclose(output_);
  }
  std::string FirstLine() {
    char line[256] = {};
    if (!fgets(line, sizeof line, output_)) return "";
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

class DemoChain : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    const std::string demo = temp_.File("demo");
    FILE* init = popen((std::string(VQ7REFSERV_PATH) + " --init-demo '" + demo + "'").c_str(), "r");
    ASSERT_NE(init, nullptr);
    std::string output;
    char line[256];
    while (fgets(line, sizeof line, init)) output += line;
    ASSERT_EQ(pclose(init), 0) << output;
    const size_t at = output.find("Password: ");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string password = output.substr(at + 10, output.find('\n', at) - at - 10);
    const std::string ini = demo + "/vq7refserv.ini";
    server_ = std::make_unique<TServerProcess>(ini);
    const std::string first = server_->FirstLine();
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    TMemIniFile settings(ini);
    manager_ = std::make_unique<TNetKernel>(Station("MAN1", settings.ReadString("Network", "Credential", "")));
    manager_->SetServerAddress(kDemoServer, "127.0.0.1:" + first.substr(5));
    manager_->Start();
    SetNetKernel(manager_.get());
    ClearFailedDownloads();

    InitManagerHooks();
    ShellState().ServerName = kDemoServer;
    TManUserInfo record;
    LoginHook("Admin", password, record);
    ASSERT_EQ(record.FIdent, 1);
    loaded_ = true;
    LocalDBPreparedHook();
    ReferenceLoaderHook([](int, int) { return true; });
    TReferentCollection* menu = FindCollectionForItemClass(TVQ7MenuItem::StaticClass());
    ASSERT_NE(menu, nullptr);
    for (int32_t i = 0; i < menu->GetCount(); ++i)
      if (auto* dish = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->GetItem(i))); dish && dish->GetIdent() != 0)
        dishes_.push_back(dish);
  }
  void TearDown() override {
    if (loaded_) {
      FinalShutdownHook();
      ResetReferenceLoader();
    }
    if (manager_) {
      TBatonRelease release;
      manager_->Stop();
    }
    SetNetKernel(nullptr);
    ClearFailedDownloads();
    server_.reset();
  }

  TTempFolder temp_{"vqinspdemo"};
  std::unique_ptr<TServerProcess> server_;
  std::unique_ptr<TNetKernel> manager_;
  bool loaded_ = false;
  std::vector<TObject*> dishes_;
};

// Lines of the dump that start (after the indent) with one of the prefixes.
std::string LinesWithPrefixes(const std::string& dump, std::initializer_list<const char*> prefixes) {
  std::string out;
  size_t start = 0;
  while (start < dump.size()) {
    const size_t end = dump.find('\n', start);
    const std::string line = dump.substr(start, end - start);
    const std::string trimmed = line.substr(line.find_first_not_of(' '));
    for (const char* p : prefixes)
      if (trimmed.rfind(p, 0) == 0) out += line + "\n";
    start = end + 1;
  }
  return out;
}

TEST_F(DemoChain, OneDishAndTheWholeMenu) {
  ASSERT_EQ(dishes_.size(), 320u);
  TvqInspectorModel inspector;
  int changes = 0;
  inspector.OnPropertyChanged = [&](TvqModifiedMode) { ++changes; };
  inspector.SetInspectedObject(dishes_[0]);
  const std::string one = inspector.Dump();
  EXPECT_EQ(one.substr(0, one.find('\n')), "[Other]");
  EXPECT_EQ(LinesWithPrefixes(one, {"Name =", "CategPath", "Status", "PriceMode", "ItemIdent", "Comment"}),
            "  CategPath = Starters [ro]\n"
            "  Comment = \n"
            "  ItemIdent = 1 [ro]\n"
            "  Name = Bruschetta\n"
            "  PriceMode = pmPerPiece\n"
            "  Status = rsActive\n");
  EXPECT_EQ(inspector.HeaderText(), "1 TVQ7MenuItem selected");
  {
    tvqObjectInspector view(inspector);
    view.resize(520, 900);
    view.show();
    EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_dish"));
  }

  // The whole menu: values the dishes differ in show empty cells, shared
  // ones their value; the same rows as for one dish.
  inspector.SetInspectedObjects(dishes_);
  const std::string all = inspector.Dump();
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), std::count(one.begin(), one.end(), '\n'));
  EXPECT_EQ(LinesWithPrefixes(all, {"Name =", "CategPath", "Status", "PriceMode", "ItemIdent", "Code ="}),
            "  CategPath =  [ro]\n"
            "  Code = \n"
            "  ItemIdent =  [ro]\n"
            "  Name = \n"
            "  PriceMode = pmPerPiece\n"
            "  Status = rsActive\n");
  EXPECT_EQ(inspector.HeaderText(), "320 TVQ7MenuItem selected");
  {
    tvqObjectInspector view(inspector);
    view.resize(520, 900);
    view.show();
    EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_selection"));
  }

  // A text every dish holds writes nothing; a typed one reaches every dish.
  EXPECT_FALSE(inspector.CommitValue(inspector.FindRow("Status"), "rsActive"));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(inspector.CommitValue(inspector.FindRow("Comment"), "Spicy"));
  EXPECT_EQ(changes, 1);
  const TPropInfo* comment = TVQ7MenuItem::StaticClass()->FindProperty("Comment");
  for (TObject* dish : dishes_) ASSERT_EQ(GetStrProp(dish, comment), "Spicy");
  EXPECT_EQ(LinesWithPrefixes(inspector.Dump(), {"Comment"}), "  Comment = Spicy\n");
}

// Creates an item in a collection, fills it and posts it to the server.
template <class T>
T* PostNew(std::int32_t refNo, std::int32_t ident, const std::function<void(T*)>& fill) {
  TReferentCollection* collection = CollectionByRefNo(refNo);
  if (!collection) return nullptr;
  auto* item = ObjectAs<T>(static_cast<TObject*>(collection->CreateNewItem(ident)));
  if (!item) return nullptr;
  fill(item);
  item->Post();
  return item;
}

TEST_F(DemoChain, ARenamedCaptionIsSavedToTheServerAndShowsInTheInspector) {
  // Language 1, the menu items' class info and the aliases of every type.
  ASSERT_NE(PostNew<TAliasLanguage>(kAliasLanguagesRefNo, 1, [](TAliasLanguage* l) { l->FName = String20("English"); }),
            nullptr);
  TClassInfoItem* info = PostNew<TClassInfoItem>(
      96, kMenuItemsRefNo * 256 + 1, [](TClassInfoItem* i) { i->SetNameOfClass(String32("TVQ7MenuItem")); });
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(FindClassInfo(TVQ7MenuItem::StaticClass()), info);
  ASSERT_NE(PostNew<TAlias>(kAliasesRefNo, 0,
                            [](TAlias* a) {
                              a->SetLanguage(TLinkToAliasLanguage(1));
                              a->FClassRef = 0;
                              a->SetAliasText("[Main=Main data]\nName=Name\nComment=Comment//free text");
                            }),
            nullptr);

  // The level of the menu items in language 1, edited against the level of every type.
  TvqAliasGroupRec rec;
  rec.ClassType = TVQ7MenuItem::StaticClass();
  ASSERT_TRUE(QueryAliasGroup(rec));
  TvqAliases reference, edited;
  ApplyAliasGroup(reference, rec.ClassType, rec, nullptr);
  ApplyAliasGroup(edited, rec.ClassType, rec, nullptr);
  TvqInspectorSettingsModel settings;
  settings.Load(reference, edited, false);
  settings.SetText(false, "Name", TvqInspectorSettingsModel::colCaption, "Dish");
  auto store = [&](const std::string& text) {
    auto* aliases = ObjectAs<TAliases>(CollectionByRefNo(kAliasesRefNo));
    TAlias* level = aliases->FindAlias(1, info->GetIdent());
    if (!level) {
      level = ObjectAs<TAlias>(static_cast<TObject*>(aliases->CreateNewItem(0)));
      level->SetLanguage(TLinkToAliasLanguage(1));
      level->FClassRef = info->GetIdent();
    } else {
      level->BeginEdit();
    }
    level->SetAliasText(text);
    level->Post();
  };
  ASSERT_TRUE(settings.Save(store, [](const std::string& q) -> bool { throw Exception(q); }));
  TAlias* saved = ObjectAs<TAliases>(CollectionByRefNo(kAliasesRefNo))->FindAlias(1, info->GetIdent());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetAliasText(), "[Main]\nName=Dish");
  EXPECT_TRUE(saved->HasFlag(TReferentItem::rfWritten));

  // The inspector's captions and bands come from the levels.
  std::string caption;
  GetPropertyAliasCaption(dishes_[0], "Name", caption);
  EXPECT_EQ(caption, "Dish");
  TvqInspectorModel inspector;
  ASSERT_TRUE(QueryAliasGroup(rec));  // the levels again, the saved one among them
  ApplyAliasGroup(inspector.Aliases(), rec.ClassType, rec, nullptr);
  inspector.SetInspectedObject(dishes_[0]);
  EXPECT_EQ(LinesWithPrefixes(inspector.Dump(), {"[Main", "Dish", "Comment"}),
            "[Main data]\n  Comment = \n  Dish = Bruschetta\n");
}

}  // namespace
}  // namespace vq::test
