// A fixture over the demo chain for the editor forms: vq7refserv
// --init-demo makes a data folder, vq7refserv serves it on loopback and
// this process logs in and loads as the manager does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>

#include "kernel/programcontext.h"
#include "refedit/forms/refforms.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/domainhooks.h"
#include "refs/items/refregistry.h"
#include "support/demologin.h"
#include "support/editordialogs.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {

class DemoEditors : public uitest::GuiFixture {
 protected:
  // The editor's questions and error boxes, answered as the test says.
  TEditorDialogs dialogs_;
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }

  void TearDown() override {
    window_.reset();
    chain_.Stop();
  }

  TfmRefEdit& Open(const char* form) {
    TRefEditFormClass cls = FindRefFormClass(form);
    EXPECT_NE(cls, nullptr) << form;
    window_.reset(cls->Create(ProgramDialogs()));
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
    for (size_t i = 0; i < w.TabSet().List().size(); ++i) {
      const TvqTab& t = w.TabSet().List()[i];
      TReferentCollection* c = TvqTab::GetCollection(&t);
      if (c != nullptr && c->GetRefID() == refNo && t.Tag == tag && !t.Properties) return static_cast<int>(i);
    }
    return -1;
  }

  // The demo chain's item of that collection and ident as a T; a failure when missing.
  template <class T>
  static T* Demo(int32_t refNo, int32_t ident) {
    T* item = ObjectAs<T>(static_cast<TObject*>(GetCollectionByRefNo(refNo, true, true)->FindItem(ident)));
    EXPECT_NE(item, nullptr) << refNo << "/" << ident;
    return item;
  }

  TDemoLogin chain_{"MANA"};
  std::unique_ptr<TfmRefEdit> window_;
};

}  // namespace vq::test
