// The reference-book menu over the demo chain: vq7refserv --init-demo makes
// a data folder, vq7refserv serves it on loopback, the test process logs in
// and loads as the manager does, and the menu opens the editor forms. The
// fixture of the menu's chain tests.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "core/localize.h"
#include "core/rpc.h"
#include "domain/access.h"
#include "domain/basetypes.h"
#include "domain/cardreaders.h"
#include "domain/classifications.h"
#include "domain/currencies.h"
#include "domain/employees.h"
#include "domain/filters.h"
#include "domain/itemedit.h"
#include "domain/manuser.h"
#include "domain/menuitems.h"
#include "domain/modifiers.h"
#include "domain/prices.h"
#include "domain/restaurants.h"
#include "domain/servicechecks.h"
#include "domain/stationenums.h"
#include "domain/tradegroups.h"
#include "domain/xmlbasket.h"
#include "inspector/groupsetedit.h"
#include "inspector/linkprop.h"
#include "inspector/objinspector.h"
#include "inspector/propreg.h"
#include "kernel/net_support.h"
#include "refedit/actioncommands.h"
#include "refedit/cashscreenforms.h"
#include "refedit/chooser.h"
#include "refedit/classtree.h"
#include "refedit/clipboard.h"
#include "refedit/dropcontrol.h"
#include "refedit/filtersform.h"
#include "refedit/filtersview.h"
#include "refedit/menuimport.h"
#include "refedit/refeditform.h"
#include "refedit/refeditreg.h"
#include "refedit/refedittypes.h"
#include "refedit/refeditview.h"
#include "refedit/refforms.h"
#include "refedit/sysinfo.h"
#include "refedit/tgobjects.h"
#include "refload/refloader.h"
#include "refs/classif.h"
#include "refs/linktypes.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "refs/refremote.h"
#include "refserv/demodata.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "script/pricecalc.h"
#include "script/qt/priceformulamodel.h"
#include "shell/analysislink.h"
#include "shell/currentrest.h"
#include "shell/editoranswers.h"
#include "shell/mainframe.h"
#include "shell/managerhooks.h"
#include "shell/menuregs.h"
#include "shell/refmenu.h"
#include "shell/refmenuview.h"
#include "shell/shellhooks.h"
#include "shell/styleseditor.h"
#include "shell/tradegroupbar.h"
#include "support/demologin.h"
#include "support/loadeditems.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {

class RefMenuChain : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    ClearEditorForms();
    registration_ = RegisterRefForms();
    InstallLinkChooser();
    frame_ = std::make_unique<TfmMain>();
    menu_ = new TRefMenu(*frame_, {"vq7man"}, "");
    frame_->AfterMenuRights = [this] { menu_->UpdateMenuState(); };
    frame_->resize(1000, 700);
    frame_->show();
    frame_->UpdateMenuState();
  }

  void TearDown() override {
    frame_.reset();
    ClearEditorForms();
    RefMenuConfirmHook = nullptr;
    RefEditFormForClassHook.Reset();
    RefChooseItemHook.Reset();
    chain_.Stop();
  }

  // Opens the menu editor on a dish of the first category and renames it
  // there, which opens the window's pending changes.
  void RenameDishInMenuEditor(int32_t ident, const std::string& newName, TfmRefEdit*& editor) {
    TRefFormWindow* window = menu_->OpenForm("TfmCategEdit");
    ASSERT_NE(window, nullptr);
    TfmRefEdit& form = window->Form();
    int dishTab = -1;
    for (size_t i = 0; i < form.Tabs().size(); ++i)
      if (form.Tabs()[i].Collection == CollectionByRefNo(kMenuItemsRefNo)) dishTab = static_cast<int>(i);
    ASSERT_GE(dishTab, 0);
    ASSERT_TRUE(form.SelectTab(dishTab));
    ASSERT_TRUE(form.SelectGroups({CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1)}));
    TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(ident);
    ASSERT_TRUE(form.SelectRows({form.RowOf(dish)}, true));
    TvqInspectorRow* name = form.Inspector().FindRow("Name");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(form.Inspector().CommitValue(name, newName));
    editor = &form;
  }

  // The first menu entry whose target is that form.
  static const TRefMenuEntry* EntryOf(const std::string& form) {
    for (const TRefMenuEntry& e : RefMenuEntries())
      if (e.Kind == TRefMenuKind::Button && form == e.Target) return &e;
    return nullptr;
  }

  TDemoLogin chain_{"MANA"};
  TRefFormRegistrationResult registration_;
  std::unique_ptr<TfmMain> frame_;
  TRefMenu* menu_ = nullptr;
};

}  // namespace vq::test
