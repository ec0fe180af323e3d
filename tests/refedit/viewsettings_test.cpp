// Where the grid's and the inspector's layouts go: the user's own store, a
// template's section of tmpl.ini, the defaults of dflt.ini after a reset,
// and no storage until the user agrees to keep a reset layout.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QVBoxLayout>
#include <QWidget>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "inspector/base/objinspector.h"
#include "inspector/grid/objgrid.h"
#include "refedit/views/templatebar.h"
#include "refedit/views/templates.h"
#include "refedit/views/viewsettings.h"
#include "support/currentdialogs.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class TLayoutSample : public TPersistent {
  VQ_OBJECT(TLayoutSample, TPersistent)
 public:
  std::string FName;
  int FCount = 0;
};

}  // namespace
}  // namespace vq::test

using vq::test::TLayoutSample;
VQ_BEGIN_CLASS(TLayoutSample)
VQ_PROP(Name, &TLayoutSample::FName, &TLayoutSample::FName);
VQ_PROP(Count, &TLayoutSample::FCount, &TLayoutSample::FCount);
VQ_END_CLASS

namespace vq::test {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ViewSettings : public ::testing::Test {
 protected:
  ViewSettings() : temp_("vqviewset") {
    user_.SetStorageName(temp_.File("user.ini"));
    user_.NamePrefix = "Dishes";
    samples_[0].FName = "Green tea";
    samples_[1].FName = "Espresso";
    samples_[1].FCount = 3;
    for (auto& s : samples_) objects_.push_back(&s);
    grid_.SetObjects(objects_);
    Inspect(inspector_);
    settings_ =
        std::make_unique<TEditViewSettings>(grid_, inspector_, user_, temp_.File("tmpl.ini"), temp_.File("dflt.ini"));
  }
  ~ViewSettings() override { grid_.Storage = nullptr; }

  void Inspect(TvqInspectorModel& inspector) {
    inspector.OnFillClassesList = [](const TvqComponentList&, std::vector<TClass>& classes) {
      classes.push_back(TLayoutSample::StaticClass());
    };
    inspector.SetInspectedObjects(objects_);
  }
  int NameWidth() { return grid_.FindPropertyColumn("Name")->Width; }
  void SetNameWidth(int width) { grid_.FindPropertyColumn("Name")->Width = width; }

  TTempFolder temp_;
  TLayoutSample samples_[2];
  std::vector<TObject*> objects_;
  TvqPropertiesStore user_;
  TvqObjectGrid grid_{test::CurrentProgramDialogs()};
  TvqInspectorModel inspector_{test::CurrentProgramDialogs()};
  std::unique_ptr<TEditViewSettings> settings_;
};

const TEditViewSettings::TAsk kYes = [](const std::string&) { return true; };
const TEditViewSettings::TAsk kNo = [](const std::string&) { return false; };

TEST_F(ViewSettings, ATemplateKeepsItsOwnLayoutsBesideTheUsersOwn) {
  settings_->SetTemplateIndex(0);
  EXPECT_EQ(grid_.Storage, &user_);
  SetNameWidth(150);
  inspector_.HeaderWidth = 111;
  settings_->AskSaveGridSettings(kNo);
  settings_->AskSaveInspectorSettings(kNo);

  // Template 3 filled from the current layout, then changed without saving.
  SetNameWidth(240);
  inspector_.HeaderWidth = 222;
  settings_->SaveTemplate(3);
  EXPECT_EQ(grid_.Storage, &user_) << "the grid keeps the storage it had";
  const std::string tmpl = ReadText(temp_.File("tmpl.ini"));
  EXPECT_NE(tmpl.find("[Template03_TLayoutSample: "), std::string::npos) << tmpl;
  EXPECT_NE(tmpl.find("[Template03_TLayoutSample]"), std::string::npos) << "the inspector's section: " << tmpl;

  settings_->SetTemplateIndex(0);
  EXPECT_EQ(NameWidth(), 150);
  EXPECT_EQ(inspector_.HeaderWidth, 111);
  settings_->SetTemplateIndex(3);
  EXPECT_TRUE(settings_->TemplateActive());
  EXPECT_EQ(NameWidth(), 240);
  EXPECT_EQ(inspector_.HeaderWidth, 222);

  // While a template is active nothing is asked and nothing written back.
  SetNameWidth(300);
  int asked = 0;
  auto count = [&](const std::string&) { return ++asked, true; };
  settings_->AskSaveGridSettings(count);
  settings_->AskSaveInspectorSettings(count);
  EXPECT_FALSE(settings_->ResetGrid("Dish", count));
  EXPECT_EQ(asked, 0);
  settings_->SetTemplateIndex(3);
  EXPECT_EQ(NameWidth(), 240);
  settings_->SetTemplateIndex(-1);
  EXPECT_EQ(settings_->TemplateIndex(), 0);
  EXPECT_EQ(NameWidth(), 150);
  EXPECT_EQ(user_.NamePrefix, "Dishes") << "the user's store is not renamed by templates";
}

TEST_F(ViewSettings, AResetLoadsTheDefaultsAndIsKeptOnlyWhenTheUserAgrees) {
  // dflt.ini as the server hands it out: the layouts of a default user.
  {
    TvqObjectGrid model{test::CurrentProgramDialogs()};
    TvqPropertiesStore defaults;
    defaults.SetStorageName(temp_.File("dflt.ini"));
    model.Storage = &defaults;
    model.SetObjects(objects_);
    model.FindPropertyColumn("Name")->Width = 90;
    model.SaveLayout(false);
    TvqInspectorModel insp{test::CurrentProgramDialogs()};
    Inspect(insp);
    insp.HeaderWidth = 70;
    insp.StoreLayoutTo(temp_.File("dflt.ini"), insp.LayoutKey());
  }
  settings_->SetTemplateIndex(0);
  SetNameWidth(180);
  inspector_.HeaderWidth = 160;
  settings_->AskSaveGridSettings(kNo);
  settings_->AskSaveInspectorSettings(kNo);

  std::vector<std::string> questions;
  auto record = [&](bool answer) {
    return [&, answer](const std::string& q) { return questions.push_back(q), answer; };
  };
  EXPECT_FALSE(settings_->ResetGrid("Dish", record(false)));
  EXPECT_EQ(NameWidth(), 180) << "refused";
  ASSERT_TRUE(settings_->ResetGrid("Dish", record(true)));
  ASSERT_TRUE(settings_->ResetInspector("selected item classes", record(true)));
  EXPECT_EQ(NameWidth(), 90);
  EXPECT_EQ(inspector_.HeaderWidth, 70);
  EXPECT_FALSE(settings_->GridHasStorage());
  EXPECT_FALSE(settings_->InspectorHasStorage());
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[1], "Grid view settings for Dish will be reset. Continue?");
  EXPECT_EQ(questions[2], "Inspector view settings for selected item classes will be reset. Continue?");

  // "No" keeps the old settings in user.ini; the question comes back next time.
  const std::string before = ReadText(temp_.File("user.ini"));
  questions.clear();
  settings_->AskSaveGridSettings(record(false));
  settings_->AskSaveInspectorSettings(record(false));
  EXPECT_EQ(ReadText(temp_.File("user.ini")), before);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0],
            "Grid view settings were changed. Do you want to save new settings (old settings will remain unchaged in "
            "other case)?");
  settings_->SetTemplateIndex(0);
  EXPECT_EQ(NameWidth(), 180);
  EXPECT_EQ(inspector_.HeaderWidth, 160);

  // "Yes" gives the views the user's store back and writes the defaults there.
  settings_->ResetGrid("Dish", kYes);
  settings_->ResetInspector("Dish", kYes);
  settings_->AskSaveGridSettings(kYes);
  settings_->AskSaveInspectorSettings(kYes);
  EXPECT_EQ(grid_.Storage, &user_);
  EXPECT_TRUE(settings_->InspectorHasStorage());
  SetNameWidth(5);
  inspector_.HeaderWidth = 5;
  settings_->SetTemplateIndex(0);
  EXPECT_EQ(NameWidth(), 90);
  EXPECT_EQ(inspector_.HeaderWidth, 70);
}

TEST_F(ViewSettings, TheTemplateBoxSwitchesTheGridsLayout) {
  EnsureApplication();
  TEditTemplates templates;
  templates.Load(temp_.File("tmpl.ini"), "Maria");
  ASSERT_EQ(templates.Add("Wide names"), 1);
  ASSERT_EQ(templates.Add("Narrow"), 2);
  templates.Save(temp_.File("tmpl.ini"));
  settings_->SetTemplateIndex(0);
  SetNameWidth(120);
  settings_->AskSaveGridSettings(kNo);
  SetNameWidth(260);
  settings_->SaveTemplate(1);
  SetNameWidth(60);
  settings_->SaveTemplate(2);

  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  std::vector<int> chosen;
  QWidget* bar = CreateTemplateBar(templates, [&](int value) {
    chosen.push_back(value);
    templates.SetCurrent(value);
    settings_->SetTemplateIndex(value);
  });
  layout->addWidget(bar);
  layout->addWidget(CreateObjectGridView(grid_));
  auto* combo = bar->findChild<QComboBox*>("cbEditTemplate");
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0).toStdString(), "[User: Maria]");
  EXPECT_EQ(combo->itemData(2).toInt(), 2);
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(NameWidth(), 60) << "filling the box chooses nothing";

  const std::pair<int, int> picks[] = {{1, 260}, {2, 60}, {0, 120}, {1, 260}};
  for (const auto& [index, width] : picks) {
    combo->setCurrentIndex(index);
    EXPECT_EQ(settings_->TemplateIndex(), combo->itemData(index).toInt());
    EXPECT_EQ(NameWidth(), width) << "item " << index;
  }
  EXPECT_EQ(chosen, (std::vector<int>{1, 2, 0, 1}));
  // A deleted template leaves the box; the user's own settings are shown.
  templates.Delete(1);
  FillTemplateBar(bar, templates);
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentText().toStdString(), "[User: Maria]");
  EXPECT_EQ(chosen.size(), 4u) << "refilling reports nothing";
  combo->setCurrentIndex(1);
  page.resize(520, 220);
  page.show();
  EXPECT_TRUE(uitest::SaveScreenshot(page, "refedit_grid_templates"));
}

TEST_F(ViewSettings, TemplatePrefixes) {
  const std::pair<int, const char*> cases[] = {
      {1, "Template01_"}, {3, "Template03_"}, {10, "Template0A_"}, {31, "Template1F_"}};
  for (const auto& [value, prefix] : cases) EXPECT_EQ(TEditViewSettings::TemplatePrefix(value), prefix);
}

}  // namespace
}  // namespace vq::test
