// An editor window's template commands: its TemplateIndex and the template
// box, the states of the template and reset actions, and the actions run
// through the window's view over an in-memory collection.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QVBoxLayout>
#include <QWidget>

#include <fstream>
#include <sstream>

#include "domain/menu/prices.h"
#include "domain/money/currencies.h"
#include "inspector/grid/objgrid.h"
#include "kernel/programcontext.h"
#include "refedit/views/templatebar.h"
#include "refedit/views/templatecommands.h"
#include "refedit/views/templates.h"
#include "refedit/window/refeditform.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "support/currentdialogs.h"
#include "support/editordialogs.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class TfmTemplateProbe : public TfmRefEdit {
 public:
  explicit TfmTemplateProbe(std::vector<TObject*> collections)
      : TfmRefEdit(ProgramDialogs()), collections_(std::move(collections)) {}
  std::string FormClassName() const override { return "TfmTemplateProbe"; }
  void InitForm() override {
    SetCollections(collections_);
    TfmRefEdit::InitForm();
  }

 private:
  std::vector<TObject*> collections_;
};

std::string ReadTemplateFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class EditTemplateCommands : public ::testing::Test {
 protected:
  // The editor's questions and error boxes, answered as the test says.
  TEditorDialogs dialogs_;
  EditTemplateCommands() : folder_("vqtmplcmd"), previousFolder_(StoreBaseFolder()) {
    FlushSharedIniImage();
    SetStoreBaseFolder(folder_.Path());
    collection_ = std::make_unique<TReferentCollection>(TCurrency::StaticClass(), 16, 16);
    for (int32_t ident : {1, 2, 3}) {
      TObject* item = collection_->CreateItem(ident);
      SetStrProp(item, item->ClassType()->FindProperty("Name"), "currency " + std::to_string(ident));
    }
    window_ = std::make_unique<TfmTemplateProbe>(std::vector<TObject*>{collection_.get()});
    window_->AfterConstruction();
    window_->FormShow();
    std::vector<TObject*> rows;
    for (const TListRow& row : window_->Rows().Rows()) rows.push_back(row.first);
    grid_.SetObjects(rows);
  }
  ~EditTemplateCommands() override {
    // Closing asks about changed layouts; a test's own answers are gone by now.
    dialogs_.OnConfirm = [](const std::string&) { return false; };
    window_.reset();
    grid_.Storage = nullptr;
    FlushSharedIniImage();
    SetStoreBaseFolder(previousFolder_);
    dialogs_.OnConfirm = nullptr;
  }
  TRefEditTemplateCommands& Use() { return window_->UseTemplates(grid_, "Maria"); }
  int NameWidth() { return grid_.FindPropertyColumn("Name")->Width; }
  void SetNameWidth(int width) { grid_.FindPropertyColumn("Name")->Width = width; }

  TTempFolder folder_;
  std::string previousFolder_;
  std::unique_ptr<TReferentCollection> collection_;
  TvqObjectGrid grid_{test::CurrentProgramDialogs()};
  std::unique_ptr<TfmTemplateProbe> window_;
};

TEST_F(EditTemplateCommands, StatesFollowTheChosenTemplateTheViewAndTheSelection) {
  EXPECT_EQ(window_->TemplateIndex(), 0) << "no template commands yet";
  std::ofstream(folder_.Path() + "/tmpl.ini") << "[TEMPLATENAMES]\nTemplate01_=Wide\nTemplate02_=\n";
  TRefEditTemplateCommands& commands = Use();
  ASSERT_EQ(commands.Templates().Entries().size(), 2u);
  EXPECT_EQ(commands.Templates().Entries()[0].Name, "[User: Maria]");
  ASSERT_TRUE(window_->ApplyViewMode(vmTable));

  struct Case {
    const char* what;
    int templateIndex;
    bool select;
    TvqArea focused;
    bool save, reset, grid, insp;
  } cases[] = {
      {"own settings, nothing selected", 0, false, TvqArea::Items, false, false, false, false},
      {"own settings, a row selected", 0, true, TvqArea::Items, false, false, true, true},
      {"own settings, tree focused without groups", 0, true, TvqArea::Groups, false, false, true, false},
      {"a template chosen", 1, true, TvqArea::Items, true, true, false, false},
      {"a value without template falls back", 2, true, TvqArea::Items, false, false, true, true},
  };
  for (const Case& c : cases) {
    window_->SetTemplateIndex(c.templateIndex);
    ASSERT_TRUE(window_->SelectRows({0, 1, 2}, false));
    if (c.select) {
      ASSERT_TRUE(window_->SelectRows({0}, true));
    }
    const TResetFacts facts = window_->ResetFacts(c.focused);
    EXPECT_EQ(commands.SaveState().Enabled, c.save) << c.what;
    EXPECT_EQ(commands.DeleteState().Enabled, c.reset) << c.what;
    EXPECT_EQ(commands.ResetGridState(facts).Enabled, c.grid) << c.what;
    EXPECT_EQ(commands.ResetInspectorState(facts).Enabled, c.insp) << c.what;
    EXPECT_TRUE(commands.NewState().Enabled) << c.what;
  }
  EXPECT_EQ(window_->TemplateIndex(), 0);
  EXPECT_EQ(commands.SaveState().Caption, "Save Edit Template");
  EXPECT_TRUE(TRefEditTemplateCommands::ShowState(true).Checked);
  EXPECT_FALSE(TRefEditTemplateCommands::ShowState(false).Checked);

  // The list view hides the grid: no grid reset.
  ASSERT_TRUE(window_->ApplyViewMode(vmList));
  ASSERT_TRUE(window_->SelectRows({0}, true));
  EXPECT_FALSE(commands.ResetGridState(window_->ResetFacts(TvqArea::Items)).Enabled);

  // A cancelled name makes nothing; 32 entries disable "New Edit Template".
  int asked = 0;
  const auto cancel = [&](const std::string& caption, const std::string& prompt, std::string&) {
    EXPECT_EQ(caption, "Create New Template");
    EXPECT_EQ(prompt, "Template Name:");
    return ++asked, false;
  };
  EXPECT_EQ(commands.NewTemplate(cancel), -1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(commands.Templates().Entries().size(), 2u);
  int next = 2;
  while (commands.NewState().Enabled) {
    const int value = commands.NewTemplate([&](const std::string&, const std::string&, std::string& name) {
      return name = "t" + std::to_string(next), true;
    });
    ASSERT_EQ(value, next++);
  }
  EXPECT_EQ(commands.Templates().Entries().size(), 32u);
  EXPECT_EQ(commands.NewTemplate(cancel), -1);
  EXPECT_EQ(asked, 1) << "not asked when full";
}

TEST_F(EditTemplateCommands, TheWindowsActionsMakeChooseSaveAndDeleteTemplates) {
  EnsureApplication();
  TRefEditTemplateCommands& commands = Use();
  // The user's own layout, kept in user.ini.
  SetNameWidth(120);
  commands.AskSaveSettings([](const std::string&) { return false; });

  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  TvqArea focused = TvqArea::Items;
  QWidget* bar = CreateWindowTemplateBar(&page, *window_, [&] { return focused; });
  layout->addWidget(bar);
  auto* combo = bar->findChild<QComboBox*>("cbEditTemplate");
  ASSERT_NE(combo, nullptr);
  const auto action = [&](const char* name) {
    for (QAction* a : page.actions())
      if (a->objectName() == QLatin1String(name)) return a;
    ADD_FAILURE() << name;
    return static_cast<QAction*>(nullptr);
  };
  EXPECT_FALSE(bar->isVisibleTo(&page)) << "the box is off after creation";
  EXPECT_FALSE(action("aNewEditTemplate")->isVisible());
  action("aShowTmpl")->trigger();
  EXPECT_TRUE(window_->TmplVisible());
  EXPECT_TRUE(action("aShowTmpl")->isChecked());
  EXPECT_TRUE(bar->isVisibleTo(&page));
  EXPECT_TRUE(action("aNewEditTemplate")->isVisible());
  EXPECT_FALSE(action("aSaveEditTemplate")->isEnabled());

  dialogs_.Dialogs().OnText = [](const std::string&, const std::string&, std::string& name) {
    return name = "Wide", true;
  };
  action("aNewEditTemplate")->trigger();
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1).toStdString(), "Wide");
  EXPECT_EQ(combo->currentIndex(), 0) << "a new template is not chosen";
  EXPECT_NE(ReadTemplateFile(folder_.Path() + "/tmpl.ini").find("Template01_=Wide"), std::string::npos);

  // Choosing it in the box sets the window's TemplateIndex; saving fills it.
  combo->setCurrentIndex(1);
  EXPECT_EQ(window_->TemplateIndex(), 1);
  EXPECT_TRUE(action("aSaveEditTemplate")->isEnabled());
  SetNameWidth(260);
  action("aSaveEditTemplate")->trigger();
  combo->setCurrentIndex(0);
  EXPECT_EQ(window_->TemplateIndex(), 0);
  EXPECT_EQ(NameWidth(), 120);
  window_->SetTemplateIndex(1);
  EXPECT_EQ(combo->currentIndex(), 1) << "the box follows the window";
  EXPECT_EQ(NameWidth(), 260);

  // Deleting goes back to the user's own settings; the name is gone after a restart.
  action("aDelEditTemplate")->trigger();
  EXPECT_EQ(window_->TemplateIndex(), 0);
  EXPECT_EQ(combo->count(), 1);
  EXPECT_EQ(NameWidth(), 120);
  EXPECT_FALSE(action("aDelEditTemplate")->isEnabled());
  TEditTemplates restarted;
  restarted.Load(folder_.Path() + "/tmpl.ini", "Maria");
  EXPECT_EQ(restarted.Entries().size(), 1u);

  // A reset asks first and loads dflt.ini; with No nothing changes.
  {
    TvqObjectGrid model{test::CurrentProgramDialogs()};
    TvqPropertiesStore defaults;
    defaults.SetStorageName(folder_.Path() + "/dflt.ini");
    defaults.NamePrefix = window_->Store()->NamePrefix;
    model.Storage = &defaults;
    model.SetObjects(grid_.GetObjects().Items());
    model.FindPropertyColumn("Name")->Width = 90;
    model.SaveLayout(false);
    model.Storage = nullptr;
  }
  FlushSharedIniImage();
  ASSERT_TRUE(window_->ApplyViewMode(vmTable));
  ASSERT_TRUE(window_->SelectRows({0}, true));
  UpdateTemplateActions(&page, *window_, focused);
  ASSERT_TRUE(action("aResetGrid")->isEnabled());
  std::vector<std::string> questions;
  bool answer = false;
  dialogs_.OnConfirm = [&](const std::string& q) { return questions.push_back(q), answer; };
  action("aResetGrid")->trigger();
  EXPECT_EQ(NameWidth(), 120);
  answer = true;
  action("aResetGrid")->trigger();
  EXPECT_EQ(NameWidth(), 90);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1],
            "Grid view settings for " + GetClassCaption(TCurrency::StaticClass()) + " will be reset. Continue?");
  page.resize(420, 60);
  page.show();
  EXPECT_TRUE(uitest::SaveScreenshot(page, "refedit_template_box"));
}

// Changed layouts without a store of their own are asked about, also when
// the window closes.
TEST_F(EditTemplateCommands, ClosingAsksToKeepChangedLayouts) {
  EnsureApplication();
  TRefEditTemplateCommands& commands = Use();
  // A reset leaves both layouts without a store until the user agrees.
  const auto yes = [](const std::string&) { return true; };
  ASSERT_TRUE(commands.ResetGrid(yes));
  ASSERT_TRUE(commands.ResetInspector(yes));
  std::vector<std::string> questions;
  dialogs_.OnConfirm = [&](const std::string& q) { return questions.push_back(q), false; };
  window_->AskSaveViewSettings();
  const std::vector<std::string> both = {
      "Grid view settings were changed. Do you want to save new settings (old settings will remain unchaged in "
      "other case)?",
      "Inspector view settings were changed. Do you want to save new settings (old settings will remain unchaged "
      "in other case)?"};
  EXPECT_EQ(questions, both);
  questions.clear();
  window_.reset();
  EXPECT_EQ(questions, both) << "on close";
  dialogs_.OnConfirm = [](const std::string&) { return false; };
}

// The same questions come when the tab changes and when the inspected
// classes change from some to others; not when a first selection starts
// an inspection or the last one ends it.
TEST_F(EditTemplateCommands, TabAndClassChangesAskToKeepChangedLayouts) {
  EnsureApplication();
  // A second tab whose rows are currencies and a price type.
  TReferentCollection mixed(TNamedClassifierItem::StaticClass(), 16, 16);
  for (int32_t ident : {1, 2}) {
    TObject* item = ident == 1 ? mixed.CreateItemOfClass(ident, TCurrency::StaticClass())
                               : mixed.CreateItemOfClass(ident, TPriceTypeUsual::StaticClass());
    SetStrProp(item, item->ClassType()->FindProperty("Name"), "mixed " + std::to_string(ident));
  }
  dialogs_.OnConfirm = [](const std::string&) { return false; };
  window_ = std::make_unique<TfmTemplateProbe>(std::vector<TObject*>{collection_.get(), &mixed});
  window_->AfterConstruction();
  window_->FormShow();
  TRefEditTemplateCommands& commands = Use();
  const auto yes = [](const std::string&) { return true; };
  ASSERT_TRUE(commands.ResetGrid(yes));
  ASSERT_TRUE(commands.ResetInspector(yes));
  int asked = 0;
  bool answer = false;
  dialogs_.OnConfirm = [&](const std::string&) { return ++asked, answer; };

  ASSERT_TRUE(window_->SelectRows({0}, true));
  EXPECT_EQ(asked, 0) << "the first selection";
  ASSERT_TRUE(window_->SelectTab(1));
  EXPECT_EQ(asked, 2) << "the tab change asks once for the grid and once for the inspector";
  asked = 0;
  const int currency = window_->Rows().RowOf(static_cast<TReferentItem*>(mixed.FindItem(1)));
  const int priceType = window_->Rows().RowOf(static_cast<TReferentItem*>(mixed.FindItem(2)));
  ASSERT_GE(currency, 0);
  ASSERT_GE(priceType, 0);
  ASSERT_TRUE(window_->SelectRows({currency}, true));
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(window_->SelectRows({priceType}, true));
  EXPECT_EQ(asked, 2) << "a price type joins the inspected currency";
  // Yes gives both layouts their store again: nothing more to ask.
  asked = 0;
  answer = true;
  ASSERT_TRUE(window_->SelectRows({priceType}, false));
  EXPECT_EQ(asked, 2);
  asked = 0;
  ASSERT_TRUE(window_->SelectTab(0));
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(window_->SelectRows({0, 1}, true));
  ASSERT_TRUE(window_->SelectRows({0}, false));
  EXPECT_EQ(asked, 0);
  dialogs_.OnConfirm = [](const std::string&) { return false; };
  window_.reset();
}

// Enter navigation: the three commands work only while the grid shows and
// carry the check mark of the window's GridNavigation.
TEST_F(EditTemplateCommands, EnterNavigationFollowsTheGrid) {
  ASSERT_TRUE(window_->ApplyViewMode(vmList));
  EXPECT_FALSE(RunNavigation(*window_, 2)) << "the list view";
  EXPECT_EQ(window_->GridNavigation(), eaStay);
  ASSERT_TRUE(window_->ApplyViewMode(vmTable));
  ASSERT_TRUE(RunNavigation(*window_, 2));
  EXPECT_EQ(window_->GridNavigation(), eaDown);
  EXPECT_FALSE(RunNavigation(*window_, 3)) << "no such command";
  const struct {
    int tag;
    bool grid;
    const char* caption;
    bool enabled, checked;
  } cases[] = {
      {0, true, "&None", true, false},
      {1, true, "&Right", true, false},
      {2, true, "&Down", true, true},
      {2, false, "&Down", false, true},
  };
  for (const auto& c : cases) {
    const TCommandState s = NavigationState(c.tag, c.grid, window_->GridNavigation());
    EXPECT_EQ(s.Caption, c.caption);
    EXPECT_EQ(s.Enabled, c.enabled) << c.caption << c.grid;
    EXPECT_EQ(s.Checked, c.checked) << c.caption << c.grid;
  }
}

}  // namespace
}  // namespace vq::test
