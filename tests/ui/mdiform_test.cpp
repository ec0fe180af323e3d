#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include "ui/mdiform.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

class EditorForm : public TMdiForm {
 public:
  explicit EditorForm(bool withBar) {
    if (withBar) bar_ = new QToolBar(this);
  }
  QToolBar* GetOwnToolBar() const override { return bar_; }
  int changes = 0;

 protected:
  void MergedBarChanged() override { ++changes; }

 private:
  QToolBar* bar_ = nullptr;
};

using MdiFormTest = GuiFixture;

TEST_F(MdiFormTest, TheSameMergedBarTwiceTellsOnce) {
  EditorForm form(true);
  QToolBar bar;
  form.SetMergedBar(&bar);
  form.SetMergedBar(&bar);
  EXPECT_EQ(form.changes, 1);
  EXPECT_EQ(form.GetMergedBar(), &bar);
  form.SetMergedBar(nullptr);
  EXPECT_EQ(form.changes, 2);
}

TEST_F(MdiFormTest, OnlyAPlainFormWithoutABarStandsAlone) {
  EditorForm plain(false);
  EXPECT_TRUE(plain.IsStandAlone());
  EditorForm withBar(true);
  EXPECT_FALSE(withBar.IsStandAlone());

  QMdiArea area;
  auto* child = new EditorForm(false);
  area.addSubWindow(child);
  EXPECT_FALSE(child->IsStandAlone());

  EditorForm modal(false);
  modal.setModal(true);
  modal.show();
  EXPECT_FALSE(modal.IsStandAlone());
  modal.hide();
}

TEST_F(MdiFormTest, RenamingTheWindowRenamesItsBar) {
  EditorForm form(true);
  form.SetCaption("Taxes 2");
  EXPECT_EQ(form.GetOwnToolBar()->windowTitle(), "Taxes 2");
}

}  // namespace
}  // namespace vq::uitest
