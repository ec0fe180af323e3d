// A fixture over the demo chain for the editor forms: vq7refserv
// --init-demo makes a data folder, vq7refserv serves it on loopback and
// this process logs in and loads as the manager does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>

#include "children.h"
#include "core/rpc.h"
#include "domain/manuser.h"
#include "kernel/net_support.h"
#include "refedit/refeditform.h"
#include "refedit/refeditview.h"
#include "refedit/refforms.h"
#include "refload/refloader.h"
#include "refs/domainhooks.h"
#include "refs/refregistry.h"
#include "rtl/inifiles.h"
#include "shell/managerhooks.h"
#include "shell/shellhooks.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {

class DemoEditors : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    const std::string demo = temp_.File("demo");
    std::string output;
    password_ = InitDemoFolder(VQ7REFSERV_PATH, demo, output);
    ASSERT_FALSE(password_.empty()) << output;
    const std::string ini = demo + "/vq7refserv.ini";
    server_ = std::make_unique<TChild>(VQ7REFSERV_PATH, std::vector<std::string>{ini});
    const std::string first = server_->ReadLine(60000).value_or("");
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    TMemIniFile settings(ini);
    manager_ = std::make_unique<TNetKernel>(Station("MANA", settings.ReadString("Network", "Credential", "")));
    manager_->SetServerAddress("VQ7SRV", "127.0.0.1:" + first.substr(5));
    manager_->Start();
    SetNetKernel(manager_.get());
    ClearFailedDownloads();
    InitManagerHooks();
    ShellState().ServerName = "VQ7SRV";
    LoginHook("Admin", password_, CurrentManUser());
    loaded_ = true;
    LocalDBPreparedHook();
    ReferenceLoaderHook([](int, int) { return true; });
  }

  void TearDown() override {
    window_.reset();
    if (loaded_) {
      TManUserInfo nobody;
      CurrentManUser().Assign(&nobody);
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

  TfmRefEdit& Open(const char* form) {
    TRefEditFormClass cls = FindRefFormClass(form);
    EXPECT_NE(cls, nullptr) << form;
    window_.reset(cls->Create());
    window_->AfterConstruction();
    window_->FormShow();
    return *window_;
  }

  void Shoot(TfmRefEdit& w, const std::string& name) {
    TfmRefEditView view(w);
    view.resize(900, 420);
    view.show();
    QApplication::processEvents();
    EXPECT_TRUE(uitest::SaveScreenshot(view, name));
  }

  // The tab of that collection (and tag); -1 when none.
  static int TabOf(TfmRefEdit& w, int32_t refNo, int tag = 0) {
    for (size_t i = 0; i < w.Tabs().size(); ++i) {
      const TvqTab& t = w.Tabs()[i];
      TReferentCollection* c = TvqTab::GetCollection(&t);
      if (c != nullptr && c->GetRefID() == refNo && t.Tag == tag && !t.Properties) return static_cast<int>(i);
    }
    return -1;
  }

  TTempFolder temp_{"vqdemoeditors"};
  std::unique_ptr<TChild> server_;
  std::unique_ptr<TNetKernel> manager_;
  std::unique_ptr<TfmRefEdit> window_;
  std::string password_;
  bool loaded_ = false;
};

}  // namespace vq::test
