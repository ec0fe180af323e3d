// The inspector over the demo chain: vq7refserv --init-demo makes a data
// folder in a temporary folder, vq7refserv serves it on loopback as a child
// process, the manager's login hooks load every collection, and the
// inspector shows the menu's dishes.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "core/rpc.h"
#include "domain/aliases.h"
#include "domain/classinfos.h"
#include "domain/currencies.h"
#include "domain/manuser.h"
#include "domain/menuitems.h"
#include "inspector/inspectorview.h"
#include "inspector/inspsettings.h"
#include "inspector/objgrid.h"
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
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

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
std::string Lines(const std::string& dump, std::initializer_list<const char*> prefixes) {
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
  EXPECT_EQ(Lines(one, {"Name =", "CategPath", "Status", "PriceMode", "ItemIdent", "Comment"}),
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
  EXPECT_EQ(Lines(all, {"Name =", "CategPath", "Status", "PriceMode", "ItemIdent", "Code ="}),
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
  EXPECT_EQ(Lines(inspector.Dump(), {"Comment"}), "  Comment = Spicy\n");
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
  EXPECT_EQ(Lines(inspector.Dump(), {"[Main", "Dish", "Comment"}), "[Main data]\n  Comment = \n  Dish = Bruschetta\n");
}

// --- the object grid over the menu ---------------------------------------------

std::vector<TObject*> Items(TClass itemClass) {
  std::vector<TObject*> out;
  TReferentCollection* collection = FindCollectionForItemClass(itemClass);
  if (!collection) return out;
  for (int32_t i = 0; i < collection->GetCount(); ++i)
    if (auto* item = ObjectAs<TReferentItem>(static_cast<TObject*>(collection->GetItem(i)));
        item && item->GetIdent() != 0)
      out.push_back(item);
  return out;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(DemoChain, TheMenuInTheObjectGrid) {
  ASSERT_EQ(dishes_.size(), 320u);
  TvqPropertiesStore store;
  store.SetStorageName(temp_.File("grid.ini"));
  TvqObjectGrid grid;
  grid.AllowFixColumns = true;
  grid.Storage = &store;
  grid.SetObjects(dishes_);
  ASSERT_EQ(grid.RowCount(), 320);

  // Sorted by name and by code: every neighbouring pair in order.
  for (const char* prop : {"Name", "Code"}) {
    TvqPropertyColumn* column = grid.FindPropertyColumn(prop);
    ASSERT_NE(column, nullptr) << prop;
    grid.SortBy(column, soAscending);
    for (int r = 1; r < grid.RowCount(); ++r)
      ASSERT_LE(CompareGridValues(grid.CellText(r - 1, column), grid.NativeValue(r - 1, column),
                                  grid.CellText(r, column), grid.NativeValue(r, column)),
                0)
          << prop << " row " << r;
  }
  grid.SortBy(grid.FindPropertyColumn("Name"), soAscending);
  EXPECT_EQ(grid.CellText(0, grid.FindPropertyColumn("Name")) <= grid.CellText(319, grid.FindPropertyColumn("Name")),
            true);

  // Widened, switched to the currencies and back: the width is back, and
  // the stored layout is the golden one.
  grid.FindPropertyColumn("Name")->Width = 240;
  grid.PinColumn(grid.FindPropertyColumn("Code"));
  ASSERT_TRUE(grid.FocusCell(0, grid.FindPropertyColumn("Comment")));
  const std::vector<TObject*> currencies = Items(TCurrency::StaticClass());
  ASSERT_FALSE(currencies.empty());
  EXPECT_TRUE(grid.SetObjects(currencies));
  EXPECT_EQ(grid.CurrentClass(), TCurrency::StaticClass());
  EXPECT_NE(grid.FindPropertyColumn("Name")->Width, 240);
  EXPECT_TRUE(grid.SetObjects(dishes_));
  EXPECT_EQ(grid.FindPropertyColumn("Name")->Width, 240);
  EXPECT_TRUE(grid.FindPropertyColumn("Code")->InFixed());
  EXPECT_EQ(grid.FocusedColumn(), grid.FindPropertyColumn("Comment"));
  grid.SaveLayout(false);
  const std::string stored = FileText(temp_.File("grid.ini"));
  const std::string golden = FileText(std::string(VQ_GOLDEN_DIR) + "/menuitem_layout.ini");
  const size_t currencyAt = stored.find("\n[TCurrency");
  ASSERT_NE(currencyAt, std::string::npos);
  EXPECT_EQ(stored.substr(0, currencyAt + 1), golden);

  // Hiding the fixed band sends the pinned column home, and it stays home after a restore.
  grid.SetBandVisible(grid.FixedBand(), false);
  EXPECT_FALSE(grid.FindPropertyColumn("Code")->InFixed());
  grid.SaveLayout(false);
  grid.SetObjects(currencies);
  grid.SetObjects(dishes_);
  EXPECT_FALSE(grid.FindPropertyColumn("Code")->InFixed());
  EXPECT_FALSE(grid.FixedBand()->Visible);
  grid.SetBandVisible(grid.FixedBand(), true);
  grid.PinColumn(grid.FindPropertyColumn("Name"));

  grid.Aliases().SetAsText("[Main=Main data]\nName\nCode\nComment\n[Sale=Sale]\nPriceMode\nOpenPrice\nStatus\n");
  ASSERT_EQ(grid.FindPropertyColumn("Code")->HomeBand->Caption, "Main data");
  {
    std::unique_ptr<QWidget> widget(CreateObjectGridView(grid));
    auto* view = static_cast<QTableView*>(widget.get());
    view->resize(1000, 600);
    view->show();
    view->scrollToTop();
    view->horizontalScrollBar()->setValue(0);
    EXPECT_TRUE(uitest::SaveScreenshot(*view, "grid_dishes"));
  }
}

TEST_F(DemoChain, EditingTheMenuInTheGrid) {
  TvqObjectGrid grid;
  grid.EnterAction = eaDown;
  grid.SetHiddenProps({"Comment"});
  grid.SetReadOnlyProps({"Name"});
  grid.SetObjects(dishes_);
  EXPECT_EQ(grid.FindPropertyColumn("Comment"), nullptr);
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(grid.HeaderItalic(name));
  EXPECT_FALSE(grid.BeginEdit(0, name));
  // A property without setter is read-only.
  TvqPropertyColumn* path = grid.FindPropertyColumn("CategPath");
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(path->ReadOnly);
  EXPECT_FALSE(grid.BeginEdit(0, path));

  // A price mode changed in a cell reaches the dish; Enter opens the same column below.
  TvqPropertyColumn* mode = grid.FindPropertyColumn("PriceMode");
  ASSERT_NE(mode, nullptr);
  const int row = grid.RowOfObject(dishes_[5]);
  ASSERT_TRUE(grid.BeginEdit(row, mode));
  const std::vector<std::string> values = grid.CellValues(row, mode);
  ASSERT_GE(values.size(), 2u);
  const std::string before = grid.CellText(row, mode);
  const std::string next = values[0] == before ? values[1] : values[0];
  grid.ApplyValue(row, mode, next);
  auto* dish = ObjectAs<TVQ7MenuItem>(dishes_[5]);
  EXPECT_NE(dish->GetPriceMode(), pmPerPiece);
  EXPECT_EQ(grid.CellText(grid.RowOfObject(dishes_[5]), mode), next);
  EXPECT_TRUE(grid.EnterPressed());
  EXPECT_EQ(grid.FocusedRow(), grid.RowOfObject(dishes_[5]) + 1);
  EXPECT_EQ(grid.FocusedColumn(), mode);
  EXPECT_TRUE(grid.BeginEdit(grid.FocusedRow(), grid.FocusedColumn()));
}

}  // namespace
}  // namespace vq::test
