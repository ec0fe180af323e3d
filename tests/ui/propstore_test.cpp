#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/inifiles.h"
#include "support/tempfolder.h"
#include "ui/formplacement.h"
#include "ui/propstore.h"
#include "ui_fixture.h"

namespace vq {

VQ_ENUM(TStoreTestAlign, alNone, alTop, alClient);
VQ_ENUM(TStoreTestOption, toGrid, toLines, toHints);
VQ_SET(TStoreTestOptions, TStoreTestOption);

// A font-like child object and an options object: stored as child sections.
class TStoreTestFont : public TPersistent {
  VQ_OBJECT(TStoreTestFont, TPersistent)
 public:
  std::string FName = "Sans";
  std::int32_t FSize = 8;
};
class TStoreTestView : public TPersistent {
  VQ_OBJECT(TStoreTestView, TPersistent)
 public:
  std::int32_t FRowHeaderWidth = 120;
  std::int32_t FValueWidth = 80;
};
// An inspector-like component with one property of every stored kind.
class TStoreTestInspector : public TComponent {
  VQ_OBJECT(TStoreTestInspector, TComponent)
 public:
  using TComponent::TComponent;
  TStoreTestFont* GetFont() const { return font_.get(); }
  TStoreTestView* GetOptionsView() const { return view_.get(); }
  TComponent* GetLink() const { return FLink; }
  void SetLink(TComponent* c) { FLink = c; }
  std::string FCaption = "Inspector";
  TStoreTestAlign FAlign = alNone;
  TStoreTestOptions FOptions{toGrid};
  double FRatio = 0.5;
  TComponent* FLink = nullptr;

 private:
  std::unique_ptr<TStoreTestFont> font_ = std::make_unique<TStoreTestFont>();
  std::unique_ptr<TStoreTestView> view_ = std::make_unique<TStoreTestView>();
};

VQ_BEGIN_CLASS(TStoreTestFont)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(Size, &Self::FSize, &Self::FSize);
VQ_END_CLASS
VQ_BEGIN_CLASS(TStoreTestView)
VQ_PROP(RowHeaderWidth, &Self::FRowHeaderWidth, &Self::FRowHeaderWidth);
VQ_PROP(ValueWidth, &Self::FValueWidth, &Self::FValueWidth);
VQ_END_CLASS
VQ_BEGIN_CLASS(TStoreTestInspector)
VQ_PROP(Caption, &Self::FCaption, &Self::FCaption);
VQ_PROP(Align, &Self::FAlign, &Self::FAlign);
VQ_PROP(Options, &Self::FOptions, &Self::FOptions);
VQ_PROP(Ratio, &Self::FRatio, &Self::FRatio);
VQ_PROP(Font, &Self::GetFont, nullptr);
VQ_PROP(OptionsView, &Self::GetOptionsView, nullptr);
VQ_PROP(Link, &Self::GetLink, &Self::SetLink);
VQ_END_CLASS

namespace {

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A form "fmTest" with a panel and an inspector, and its store on user.ini.
class PropStoreTest : public uitest::GuiFixture {
 protected:
  PropStoreTest() {
    SetStoreBaseFolder(temp_.Path());
    window_.setWindowTitle("store test");
    form_ = new TvqFormComponent(nullptr, &window_);
    form_->SetName("fmTest");
    TvqFormComponent::SetMainForm(form_);
    panelWidget_ = new QWidget(&window_);
    panel_ = new TvqWidgetComponent(form_, panelWidget_);
    panel_->SetName("pnlLeft");
    insp_ = new TStoreTestInspector(form_);
    insp_->SetName("oiInsp");
    other_ = new TComponent(form_);
    other_->SetName("pnlOther");
    store_ = new TvqPropertiesStore(form_);
    store_->SetName("Store");
    store_->SetStorageName(".\\user.ini");
    store_->AddEntry(form_, {"Height"});
    store_->AddEntry(insp_, {"Caption", "Align", "Options", "Ratio", "OptionsView.RowHeaderWidth",
                             "OptionsView.ValueWidth", "Font", "Link", "Missing", "Font.Nope.X"});
    store_->AddEntry(panel_, {"Width"});
    window_.setGeometry(100, 120, 400, 300);
    panelWidget_->setGeometry(0, 0, 150, 300);
    window_.show();
  }
  ~PropStoreTest() override {
    TvqFormComponent::SetMainForm(nullptr);
    form_->Free();
    FlushSharedIniImage();
  }
  std::string File() const { return temp_.File("user.ini"); }

  test::TTempFolder temp_{"vqstore"};
  QWidget window_;
  QWidget* panelWidget_;
  TvqFormComponent* form_;
  TvqWidgetComponent* panel_;
  TStoreTestInspector* insp_;
  TComponent* other_;
  TvqPropertiesStore* store_;
};

TEST_F(PropStoreTest, AFormAndAPanelWriteTheExpectedTextAndReadItBack) {
  insp_->FAlign = alClient;
  insp_->FOptions = {toGrid, toHints};
  insp_->FRatio = 1.25;
  insp_->FLink = other_;
  insp_->GetFont()->FName = "Mono \"Bold\"";
  store_->Store();
  FlushSharedIniImage();
  const QRect g = window_.geometry();
  const std::string norm = std::to_string(g.x()) + "," + std::to_string(g.y()) + "," +
                           std::to_string(g.x() + g.width()) + "," + std::to_string(g.y() + g.height());
  // The ini writer ends lines with CR LF and leaves a blank line between sections.
  const std::string expected =
      "[fmTest: TvqPropertiesStoreComponent]\r\n"
      "Height=300\r\n"
      "{Flags}=0\r\n"
      "{ShowCmd}=1\r\n"
      "{PixelsPerInch}=" +
      std::to_string(form_->ScreenPixelsPerInch()) +
      "\r\n"
      "{MinMaxPos}=\"-1,-1,-1,-1\"\r\n"
      "{NormPos}=\"" +
      norm +
      "\"\r\n"
      "\r\n"
      "[oiInsp: TvqPropertiesStoreComponent]\r\n"
      "Caption=\"Inspector\"\r\n"
      "Align=\"alClient\"\r\n"
      "Options=\"[toGrid,toHints]\"\r\n"
      "Ratio=1.25\r\n"
      "OptionsView.RowHeaderWidth=120\r\n"
      "OptionsView.ValueWidth=80\r\n"
      "Link=\"pnlOther\"\r\n"
      "\r\n"
      "[oiInsp/Font: TStoreTestFont]\r\n"
      "Name=\"Mono \"Bold\"\"\r\n"
      "Size=8\r\n"
      "\r\n"
      "[pnlLeft: TvqPropertiesStoreComponent]\r\n"
      "Width=150\r\n";
  EXPECT_EQ(ReadAll(File()), expected);

  insp_->FAlign = alTop;
  insp_->FOptions = {};
  insp_->FRatio = 0;
  insp_->FLink = nullptr;
  insp_->GetFont()->FName = "x";
  insp_->GetOptionsView()->FRowHeaderWidth = 5;
  panelWidget_->resize(10, 300);
  window_.setGeometry(10, 20, 200, 100);
  store_->Restore();
  EXPECT_EQ(insp_->FAlign, alClient);
  EXPECT_EQ(insp_->FOptions, (TStoreTestOptions{toGrid, toHints}));
  EXPECT_EQ(insp_->FRatio, 1.25);
  EXPECT_EQ(insp_->FLink, other_);
  EXPECT_EQ(insp_->GetFont()->FName, "Mono \"Bold\"");
  EXPECT_EQ(insp_->GetOptionsView()->FRowHeaderWidth, 120);
  EXPECT_EQ(panelWidget_->width(), 150);
  EXPECT_EQ(window_.geometry(), g);
}

TEST_F(PropStoreTest, SizesOfChildComponentsAreLeftOutWhileTheFormIsMaximised) {
  store_->Options = {soPosition};
  window_.showMaximized();
  RunLoopUntil([&] { return window_.isMaximized(); });
  store_->Store();
  FlushSharedIniImage();
  TMemIniFile ini(File());
  EXPECT_FALSE(ini.ValueExists("pnlLeft: TvqPropertiesStoreComponent", "Width"));
  EXPECT_FALSE(ini.ValueExists("oiInsp: TvqPropertiesStoreComponent", "OptionsView.RowHeaderWidth"));
  EXPECT_TRUE(ini.ValueExists("oiInsp: TvqPropertiesStoreComponent", "Caption"));
  EXPECT_TRUE(ini.ValueExists("fmTest: TvqPropertiesStoreComponent", "Height")) << "the form itself is not affected";

  store_->Options = {soState, soPosition};
  store_->Store();
  FlushSharedIniImage();
  TMemIniFile again(File());
  EXPECT_TRUE(again.ValueExists("pnlLeft: TvqPropertiesStoreComponent", "Width")) << "with soState sizes count";
  EXPECT_EQ(again.ReadInteger("fmTest: TvqPropertiesStoreComponent", "{ShowCmd}", 0), 3);
}

TEST_F(PropStoreTest, APlacementFromOtherPixelsPerInchIsDroppedButTheStateStays) {
  {
    TMemIniFile ini(File());
    const std::string s = "fmTest: TvqPropertiesStoreComponent";
    ini.WriteString(s, "{ShowCmd}", "3");
    ini.WriteString(s, "{PixelsPerInch}", std::to_string(form_->ScreenPixelsPerInch() + 24));
    ini.WriteString(s, "{NormPos}", "\"1,2,301,202\"");
    ini.UpdateFile();
  }
  const QRect before = window_.geometry();
  store_->Restore();
  RunLoopUntil([&] { return window_.isMaximized(); });
  EXPECT_TRUE(window_.isMaximized());
  window_.showNormal();
  RunLoopUntil([&] { return !window_.isMaximized(); });
  EXPECT_EQ(window_.geometry(), before);
}

TEST_F(PropStoreTest, PositionRulesForFixedBordersAndOffScreenLefts) {
  store_->Options = {soPosition};
  form_->Sizeable = false;
  {
    TMemIniFile ini(File());
    ini.WriteString("fmTest: TvqPropertiesStoreComponent", "{NormPos}", "\"99999, 40, 100599, 640\"");
    ini.UpdateFile();
  }
  store_->Restore();
  EXPECT_EQ(window_.geometry(), QRect(0, 40, 400, 300)) << "left beyond the screen goes to 0; fixed size kept";
  {
    TMemIniFile ini(File());
    ini.WriteString("fmTest: TvqPropertiesStoreComponent", "{NormPos}", "\"50,60,50,70\"");
    ini.UpdateFile();
  }
  FlushSharedIniImage();
  store_->Restore();
  EXPECT_EQ(window_.geometry(), QRect(0, 40, 400, 300)) << "left not below right: not applied";
}

TEST_F(PropStoreTest, EntriesWithoutComponentsMissingLinksAndEmptyStores) {
  store_->AddEntry(nullptr, {"Caption"});
  EXPECT_EQ(store_->Entry(3)->ObjectName(), "Component3");
  store_->Store();
  FlushSharedIniImage();
  TMemIniFile ini(File());
  EXPECT_FALSE(ini.SectionExists("Component3: TvqPropertiesStoreComponent"));

  {
    TMemIniFile edit(File());
    edit.WriteString("oiInsp: TvqPropertiesStoreComponent", "Link", "\"gone\"");
    edit.WriteString("oiInsp: TvqPropertiesStoreComponent", "Align", "\"alNowhere\"");
    edit.WriteString("oiInsp: TvqPropertiesStoreComponent", "OptionsView.ValueWidth", "\"wide\"");
    edit.UpdateFile();
  }
  insp_->FLink = other_;
  insp_->FAlign = alTop;
  store_->Restore();
  EXPECT_EQ(insp_->FLink, other_) << "a missing component leaves the link";
  EXPECT_EQ(insp_->FAlign, alTop);
  EXPECT_EQ(insp_->GetOptionsView()->FValueWidth, 80);

  // Freeing a stored component frees its entry.
  const int before = store_->EntryCount();
  panel_->Free();
  EXPECT_EQ(store_->EntryCount(), before - 1);

  TvqPropertiesStore empty(form_);
  empty.SetName("Empty");
  empty.SetStorageName(".\\empty.ini");
  empty.Options = {};
  empty.Store();
  empty.Restore();
  FlushSharedIniImage();
  EXPECT_EQ(ReadAll(temp_.File("empty.ini")), "");
  empty.SetActive(false);
  form_->RemoveComponent(&empty);
}

TEST_F(PropStoreTest, StorageNamesAndTheFirstStoreOfAFormHooksItsCreation) {
  TvqPropertiesStore named(nullptr);
  named.SetName("Named");
  EXPECT_EQ(named.StorageName(), "Named");
  named.SetStorageName("..\\sub\\user.ini");
  EXPECT_EQ(named.StorageName(), temp_.Path() + "/sub/user.ini");
  named.SetStorageName("/abs/common.ini");
  EXPECT_EQ(named.StorageName(), "/abs/common.ini");
  TvqPropertiesStore designing(nullptr);
  designing.IncludeState(csDesigning);
  designing.SetStorageName(".\\user.ini");
  EXPECT_EQ(designing.StorageName(), ".\\user.ini");

  // Two stores on the form: only the first loaded one restores at creation
  // and saves at destruction.
  auto* templates = new TvqPropertiesStore(form_);
  templates->SetName("TemplStore");
  templates->SetStorageName(".\\tmpl.ini");
  templates->AddEntry(insp_, {"Caption"});
  store_->Loaded();
  templates->Loaded();
  insp_->FCaption = "Saved";
  TvqCustomPropertiesStore::OwnerDestroying(form_);
  FlushSharedIniImage();
  EXPECT_TRUE(std::filesystem::exists(File()));
  EXPECT_FALSE(std::filesystem::exists(temp_.File("tmpl.ini")));
  insp_->FCaption = "Changed";
  TvqCustomPropertiesStore::OwnerCreated(form_);
  EXPECT_EQ(insp_->FCaption, "Saved");
}

// A form freed with its store leaves nothing behind for its address: the
// next form there (the allocator hands the same block out again) gets its
// own store restored, not the freed one.
TEST_F(PropStoreTest, AFormFreedWithItsStoreLeavesNoStoreForTheNextFormAtItsPlace) {
  store_->Loaded();
  QWidget window;
  window.show();
  // A store of no form made first in each round takes the block the last
  // round's store left, so a store kept for a freed form would be this one.
  std::vector<std::unique_ptr<TvqPropertiesStore>> spacers;
  for (int round = 0; round < 3; ++round) {
    auto* form = new TvqFormComponent(nullptr, &window);
    spacers.push_back(std::make_unique<TvqPropertiesStore>(nullptr));
    form->SetName("fmAgain");
    auto* insp = new TStoreTestInspector(form);
    insp->SetName("oiInsp");
    auto* store = new TvqPropertiesStore(form);
    store->SetName("Store");
    const std::string file = "again" + std::to_string(round) + ".ini";
    store->SetStorageName(".\\" + file);
    store->AddEntry(insp, {"Caption"});
    store->Loaded();
    insp->FCaption = "Round " + std::to_string(round);
    TvqCustomPropertiesStore::OwnerDestroying(form);
    FlushSharedIniImage();
    EXPECT_TRUE(std::filesystem::exists(temp_.File(file))) << "round " << round << " saved through its own store";
    insp->FCaption = "Changed";
    TvqCustomPropertiesStore::OwnerCreated(form);
    EXPECT_EQ(insp->FCaption, "Round " + std::to_string(round));
    form->Free();
  }
}

}  // namespace
}  // namespace vq
