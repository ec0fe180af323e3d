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

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/stationenums.h"
#include "domain/model/basetypes.h"
#include "domain/model/itemedit.h"
#include "domain/money/currencies.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/filters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "domain/stations/cardreaders.h"
#include "domain/sync/xmlbasket.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/groupsetedit.h"
#include "inspector/links/linkprop.h"
#include "kernel/net_support.h"
#include "kernel/programcontext.h"
#include "refedit/commands/actioncommands.h"
#include "refedit/commands/menuimport.h"
#include "refedit/forms/cashscreenforms.h"
#include "refedit/forms/refforms.h"
#include "refedit/forms/tgobjects.h"
#include "refedit/tools/sysinfo.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/dropcontrol.h"
#include "refedit/tree/chooser.h"
#include "refedit/tree/classtree.h"
#include "refedit/usage/filtersform.h"
#include "refedit/usage/filtersview.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditreg.h"
#include "refedit/window/refedittypes.h"
#include "refedit/window/refeditview.h"
#include "refload/refloader.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refserv/demo/demodata.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "script/pricecalc.h"
#include "script_qt/priceformulamodel.h"
#include "shell/frame/analysislink.h"
#include "shell/frame/currentrest.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/program.h"
#include "shell/frame/shellhooks.h"
#include "shell/frame/styleseditor.h"
#include "shell/hooks/editoranswers.h"
#include "shell/menus/menuregs.h"
#include "shell/menus/refmenu.h"
#include "shell/menus/refmenuview.h"
#include "shell/menus/tradegroupbar.h"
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
    InstallLinkChooser(ProgramDialogs());
    frame_ = std::make_unique<TfmMain>();
    menu_ = new TRefMenu(*frame_, {"vq7man"}, "");
    OpenEditorFormsIn(*menu_);
    frame_->AfterMenuRights = [this] { menu_->UpdateMenuState(); };
    frame_->resize(1000, 700);
    frame_->show();
    frame_->UpdateMenuState();
  }

  void TearDown() override {
    frame_.reset();
    ClearEditorForms();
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
    for (size_t i = 0; i < form.TabSet().List().size(); ++i)
      if (form.TabSet().List()[i].Collection == CollectionByRefNo(kMenuItemsRefNo)) dishTab = static_cast<int>(i);
    ASSERT_GE(dishTab, 0);
    ASSERT_TRUE(form.SelectTab(dishTab));
    ASSERT_TRUE(form.SelectGroups({CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1)}));
    TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(ident);
    ASSERT_TRUE(form.SelectRows({form.Rows().RowOf(dish)}, true));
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
