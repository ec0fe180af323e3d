// The fixture of the editor-window tests over the demo chain: vq7refserv
// --init-demo makes a data folder, vq7refserv serves it on loopback, this
// process logs in and loads as the manager does, and a vq7-teststation peer
// plays the other station. Each test file includes it in an anonymous
// namespace of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "core/system/rpc.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/model/itemedit.h"
#include "domain/model/namedclassifier.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/money/shifts.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/filters.h"
#include "domain/staff/access.h"
#include "domain/staff/manuser.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/propedit.h"
#include "inspector/grid/objgrid.h"
#include "inspector/links/linkprop.h"
#include "inspector/prices/pricerows.h"
#include "kernel/net_support.h"
#include "kernel/programcontext.h"
#include "refedit/commands/actioncommands.h"
#include "refedit/commands/addcommands.h"
#include "refedit/commands/combocreate.h"
#include "refedit/commands/itemactions.h"
#include "refedit/commands/itemcommands.h"
#include "refedit/tools/referlinks.h"
#include "refedit/tools/referlinksform.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/dragview.h"
#include "refedit/transfer/dropcontrol.h"
#include "refedit/transfer/paste.h"
#include "refedit/tree/chooser.h"
#include "refedit/tree/classsource.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/usage/filtersform.h"
#include "refedit/usage/filtersview.h"
#include "refedit/views/itemviews.h"
#include "refedit/views/tableexport.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refedit/window/refeditview.h"
#include "refload/refloader.h"
#include "refs/items/classif.h"
#include "refs/items/custprops.h"
#include "refs/items/domainhooks.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/items/validators.h"
#include "refs/streams/netreader.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/shellhooks.h"
#include "support/childprocess.h"
#include "support/demologin.h"
#include "support/editordialogs.h"
#include "support/errorcode.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/editorhooks.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

constexpr const char* kDemoServer = "VQ7SRV";
constexpr int32_t kCurrencies = 52;

// The currencies editor as an editor form sets itself up.
class TfmTestCurrencies : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  static constexpr const char* kFormName = "TfmTestCurrencies";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollectionNo(kCurrencies);
    TfmRefEdit::InitForm();
  }
};

// The dishes editor, without tree.
class TfmTestDishes : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  static constexpr const char* kFormName = "TfmTestDishes";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollectionNo(kMenuItemsRefNo);
    TfmRefEdit::InitForm();
  }
};

// The menu editor: the category tree with a tab per leaf collection.
class TfmTestMenu : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  static constexpr const char* kFormName = "TfmTestMenu";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kCategListRefNo, true, true));
    TfmRefEdit::InitForm();
  }
};

// The menu editor whose dishes tab applies only to categories of odd ident.
class TfmTestOddMenu : public TfmTestMenu {
 public:
  using TfmTestMenu::TfmTestMenu;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmTestOddMenu, TfmTestMenu::TRules> {
   public:
    using TFormRules<TfmTestOddMenu, TfmTestMenu::TRules>::TFormRules;

    bool TabAppliesToItem(const TvqTab& tab, TReferentItem* group) override {
      if (group != nullptr && tab.Collection->GetRefID() == kMenuItemsRefNo && group->GetIdent() % 2 == 0) return false;
      return TfmTestMenu::TRules::TabAppliesToItem(tab, group);
    }
  };

 private:
  TRules rules_{*this};
};

// The menu editor with its root node or flatness set by the form.
class TfmTestMenuRoot : public TfmTestMenu {
 public:
  enum TSetUp { kAsIs, kHideBefore, kHideAfter, kFlat, kFlatWithRoot };
  explicit TfmTestMenuRoot(TSetUp setUp) : TfmTestMenu(ProgramDialogs()), setUp_(setUp) {}
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kCategListRefNo, true, true));
    if (setUp_ == kHideBefore) SetShowRootNode(false);
    if (setUp_ == kFlat || setUp_ == kFlatWithRoot) SetFlatTree(true);
    TfmRefEdit::InitForm();
    if (setUp_ == kHideAfter) SetShowRootNode(false);
    if (setUp_ == kFlatWithRoot) SetShowRootNode(true);
  }

 private:
  TSetUp setUp_;
};

// The restaurant regions editor, without tree.
class TfmTestRegions : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  static constexpr const char* kFormName = "TfmTestRegions";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollectionNo(kRestaurantRegionsRefNo);
    TfmRefEdit::InitForm();
  }
};

// What the window asked the user, with the answers the test gives.
struct TAsked {
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  bool answer = false;
};

class EditorChain : public uitest::GuiFixture {
 protected:
  // The editor's questions and error boxes, answered as the test says.
  TEditorDialogs dialogs_;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH, TDemoLogin::Until::Connected));
    password_ = chain_.Password();
    staffPassword_ = chain_.StaffPassword();
    dialogs_.OnError = [this](const std::string& message, const std::string& question) {
      asked_.messages.push_back(message);
      asked_.questions.push_back(question);
      return asked_.answer;
    };
  }

  void Login(const std::string& user, const std::string& password) { chain_.Login(user, password); }

  // Closes the window and ends the session: no user, nothing loaded.
  void Logout() {
    window_.reset();
    chain_.Logout();
  }

  void TearDown() override {
    window_.reset();
    dialogs_.OnConfirm = nullptr;
    peer_.reset();
    chain_.Stop();
  }

  // The window over the currencies, shown, with every currency locked on edit.
  TfmRefEdit& Open() {
    TReferentCollection* c = GetCollectionByRefNo(kCurrencies, true, true);
    c->SetLockOnEdit(true);
    window_ = std::make_unique<TfmTestCurrencies>(ProgramDialogs());
    window_->AfterConstruction();
    window_->FormShow();
    return *window_;
  }

  // The window over the dishes, shown; the run's questions are answered Yes and kept.
  TfmRefEdit& OpenDishes() {
    window_ = std::make_unique<TfmTestDishes>(ProgramDialogs());
    window_->AfterConstruction();
    window_->FormShow();
    dialogs_.OnConfirm = [this](const std::string& text) {
      confirms_.push_back(text);
      return true;
    };
    return *window_;
  }

  // The first-level categories of a window's tree: the root node's
  // children when the tree shows its root on top.
  static const std::vector<std::unique_ptr<TvqClassTree::TNode>>& FirstLevel(TfmRefEdit& w) {
    const auto& top = w.Tree()->TopNodes();
    return w.Tree()->RootNodeDrawn() ? top.front()->Children : top;
  }

  // A property of the item as the server holds it, read by the peer.
  std::string PeerPrint(TChildProcess& peer, TReferentItem* item, const std::string& property) {
    return peer.Ask("print " + item->GetCollection()->GetNameText() + " " + std::to_string(item->GetIdent()) + " " +
                    property);
  }

  // A peer station logged in as the administrator.
  TChildProcess& Peer() {
    chain_.StartPeer(VQ7TESTSTATION_PATH, "PEERB", peer_);
    return *peer_;
  }

  // The item's Name as the server holds it.
  std::string ServerName(TReferentItem* item) {
    TReferentCollection* c = item->GetCollection();
    TRefRemote remote(kDemoServer, c->GetNameText(), chain_.Manager().StationName());
    std::string data;
    if (!remote.ReadRecord(item->GetIdent(), false, true, data)) return "(unreadable)";
    std::unique_ptr<TObject> copy(c->GetItemClass()->Create());
    if (!NetStringToObject(*copy, data)) return "(unreadable)";
    return GetStrProp(copy.get(), copy->ClassType()->FindProperty("Name"));
  }

  // Types text into the inspector's Name row of the selection.
  bool TypeName(const std::string& text) {
    TvqInspectorRow* row = window_->Inspector().FindRow("Name");
    return row != nullptr && window_->Inspector().CommitValue(row, text);
  }

  TDemoLogin chain_{"MANA"};
  TTempFolder temp_{"vqrefedit"};
  std::unique_ptr<TChildProcess> peer_;
  std::unique_ptr<TfmRefEdit> window_;
  std::string password_, staffPassword_;
  TAsked asked_;
  std::vector<std::string> confirms_;
};

// Status values as the server stores them.
constexpr const char* kServerDeleted = "OK 0";
constexpr const char* kServerInactive = "OK 2";

}  // namespace
}  // namespace vq::test
