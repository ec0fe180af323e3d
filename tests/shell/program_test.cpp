#include <QWidget>

#include <filesystem>
#include <fstream>

#include "shell/managerhooks.h"
#include "shell/program.h"
#include "shell/shellhooks.h"
#include "support/tempfolder.h"
#include "ui/formplacement.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

namespace vq {
namespace {

class ShutdownTest : public uitest::GuiFixture {
 protected:
  ShutdownTest() {
    SetStoreBaseFolder(temp_.Path());
    ShellState() = TShellState{};
    UserIniUploadHook.Set([this](const std::string& f) { calls_.push_back("up " + f); });
    TmplIniUploadHook.Set([this](const std::string& f) { calls_.push_back("up " + f); });
    FinalShutdownHook.Set([this] { calls_.push_back("final"); });
  }
  ~ShutdownTest() override {
    ShellState() = TShellState{};
    FlushSharedIniImage();
  }
  // A form with a store on user.ini that is read-only on disk.
  void MakeForm() {
    window_ = std::make_unique<QWidget>();
    window_->resize(321, 123);
    form_ = new TvqFormComponent(nullptr, window_.get());
    form_->SetName("fmTools");
    auto* store = new TvqPropertiesStore(form_);
    store->SetName("Store");
    store->SetStorageName(".\\user.ini");
    store->Options = {};
    store->AddEntry(form_, {"Width"});
    std::ofstream(File()) << "";
    std::filesystem::permissions(File(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  }
  std::string File() const { return temp_.File("user.ini"); }
  void Shutdown() {
    ShutdownManagerStation([this] {
      calls_.push_back("destroy");
      form_->Free();
      window_.reset();
      throw std::runtime_error("a component failed");
    });
  }

  test::TTempFolder temp_{"vqshutdown"};
  std::unique_ptr<QWidget> window_;
  TvqFormComponent* form_ = nullptr;
  std::vector<std::string> calls_;
};

TEST_F(ShutdownTest, AnAbandonedLoginSavesEveryStoreButSendsNoSettings) {
  MakeForm();
  Shutdown();
  std::ifstream in(File());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Width=321"), std::string::npos) << text;
  EXPECT_TRUE((std::filesystem::status(File()).permissions() & std::filesystem::perms::owner_write) !=
              std::filesystem::perms::none);
  EXPECT_EQ(calls_, (std::vector<std::string>{"destroy", "final"})) << "a failing destruction does not stop it";
}

TEST_F(ShutdownTest, AfterALoginTheSettingsGoBackBeforeTheFinalHook) {
  MakeForm();
  ShellState().LoginSucceeded = true;
  Shutdown();
  EXPECT_EQ(calls_, (std::vector<std::string>{"destroy", "up user.ini", "up tmpl.ini", "final"}));
}

TEST(ProgramExit, ExitModeAndANegativeExitCode) {
  SetTerminateProcessForExit(true);
  EXPECT_TRUE(IsTerminateProcessForExit());
  SetTerminateProcessForExit(false);
  EXPECT_FALSE(IsTerminateProcessForExit());
  EXPECT_THROW(TerminateOwnProcess(-1), ERangeError);
}

}  // namespace
}  // namespace vq
