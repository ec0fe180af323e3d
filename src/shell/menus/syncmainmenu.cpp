#include "shell/menus/syncmainmenu.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include <exception>
#include <functional>

#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/meta/classinfos.h"
#include "domain/periphery/smallcolls.h"
#include "domain/staff/access.h"
#include "domain/sync/syncmenus.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "ui/dialogs.h"

namespace vq {

namespace {

// A failure of the menu is told to the user; it never leaves a Qt signal.
void Reported(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& ex) {
    ShowErrorBox(0, ex.what(), MsgButtons({mbOK}));
  }
}

}  // namespace

int SyncFlagStateImage(int state) {
  switch (state) {
    case sfFull:
      return 72;
    case sfPart:
      return 71;
    default:
      return 70;
  }
}

TMainMenuSyncMenu::TMainMenuSyncMenu(QObject* parent) : QObject(parent) {}

TMainMenuSyncMenu::~TMainMenuSyncMenu() = default;

void TMainMenuSyncMenu::Attach(QMenu* restaurants, QMenu* regions, QMenu* concepts, QMenu* franchises) {
  if (!tree_) tree_ = std::make_unique<TSyncMenuDataColl>();
  const std::pair<QMenu*, int32_t> bindings[] = {{restaurants, kRestaurantsRefNo},
                                                 {regions, kRestaurantRegionsRefNo},
                                                 {concepts, kRestaurantConceptsRefNo},
                                                 {franchises, kRestaurantFranchisesRefNo}};
  for (const auto& [menu, refNo] : bindings) {
    if (menu == nullptr) continue;
    scopes_[menu] = refNo;
    QMenu* shown = menu;
    connect(shown, &QMenu::aboutToShow, this, [this, shown] { PopupEntry(shown); });
  }
  if (RootsReady()) BuildRoots();
}

bool TMainMenuSyncMenu::RootsReady() const {
  TReferentCollection* infos = CollectionByRefNo(kClassInfosRefNo);
  return infos != nullptr && infos->IsLoaded();
}

void TMainMenuSyncMenu::BuildRoots() {
  if (rootsBuilt_) return;
  rootsBuilt_ = true;
  TBuildSyncMenu::BuildRoots(tree_.get());
}

TSyncMenuDataItem* TMainMenuSyncMenu::EntryOf(QMenu* menu) {
  if (const auto bound = entries_.find(menu); bound != entries_.end()) return bound->second;
  const auto scope = scopes_.find(menu);
  if (scope == scopes_.end()) return nullptr;
  // The station loads its references after the login: the tree waits for
  // the collections it is made of.
  for (int32_t refNo : {kClassInfosRefNo, kRestaurantsRefNo, kRestaurantRegionsRefNo, kRestaurantConceptsRefNo,
                        kRestaurantFranchisesRefNo, kCashGroupsRefNo})
    GetCollectionByRefNo(refNo, true, false);
  BuildRoots();
  TSyncMenuDataItem* entry = tree_->GetScopeRoot(scope->second);
  if (entry != nullptr) entries_[menu] = entry;
  return entry;
}

void TMainMenuSyncMenu::Bind(QMenu* menu, TSyncMenuDataItem* entry) {
  entries_[menu] = entry;
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { PopupEntry(menu); });
}

QAction* TMainMenuSyncMenu::Item(const std::string& name) const {
  const auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

void TMainMenuSyncMenu::PopupEntry(QMenu* menu) {
  Reported([&] {
    TSyncMenuDataItem* entry = EntryOf(menu);
    if (entry == nullptr) return;
    TBuildSyncMenu::ExpandEntry(tree_.get(), entry);
    for (TSyncCollItemBase* child : entry->Children) {
      const std::string name = Format("SYNCMENU%s%d", {child->ClassName(), child->GetIdent()});
      auto* flag = ObjectAs<TSyncModeDataItem>(static_cast<TObject*>(child));
      QAction*& action = items_[name];
      if (action == nullptr) {
        if (child->BeginGroup && !menu->actions().isEmpty()) menu->addSeparator();
        auto* sub = new QMenu(menu);
        sub->setObjectName(QString::fromStdString(name));
        menu->addMenu(sub);
        action = sub->menuAction();
        if (flag != nullptr) {
          sub->addAction(TranslateToWide("Allow"), this, [this, flag] { SetFlag(flag, true); });
          sub->addAction(TranslateToWide("Deny"), this, [this, flag] { SetFlag(flag, false); });
        } else {
          Bind(sub, static_cast<TSyncMenuDataItem*>(child));
        }
      }
      action->setText(QString::fromStdString(child->GetCaption(false)));
      if (flag != nullptr) {
        const int image = SyncFlagStateImage(flag->GetsyncFlagsValue());
        action->setData(image);
        const QImage picture = ToolImageHook(image);
        action->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
      } else {
        auto* scope = static_cast<TSyncMenuDataItem*>(child);
        action->setVisible(scope->IsAllEntry() || IsItemAccessible(scope->GetTarget()));
      }
    }
  });
}

void TMainMenuSyncMenu::SetFlag(TSyncModeDataItem* flag, bool allow) {
  Reported([&] { SwitchSyncFlag(flag, allow); });
}

}  // namespace vq
