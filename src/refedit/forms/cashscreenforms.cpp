#include "refedit/forms/cashscreenforms.h"

#include <algorithm>

#include <QApplication>

#include "core/text/localize.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/screenformrules.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/halls/selectorusage.h"
#include "domain/periphery/scripts.h"
#include "domain/staff/access.h"
#include "kernel/programcontext.h"
#include "refedit/forms/refforms.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "refs/sync/transactions.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"
#include "ui/dialogs.h"
#include "ui/waitcursor.h"

namespace vq {

namespace {

template <class T>
T* As(TReferentItem* item) {
  return ObjectAs<T>(static_cast<TObject*>(item));
}

template <class T>
bool AllAre(const std::vector<TReferentItem*>& items) {
  return std::all_of(items.begin(), items.end(), [](TReferentItem* i) { return As<T>(i) != nullptr; });
}

template <class T>
bool AnyIs(const std::vector<TReferentItem*>& items) {
  return std::any_of(items.begin(), items.end(), [](TReferentItem* i) { return As<T>(i) != nullptr; });
}

// --- the selector-detail tab, shared by the selectors and the menu tree

// Buttons show the objects they place; a kind is offered while exactly one
// page is the selected group and its selector type allows the kind.
template <class Base>
class TSelectorDetailTab : public Base {
 public:
  using Base::Base;
  void UpdateTabs() override {
    usage_ = BuildSelectorUsageTable();
    Base::UpdateTabs();
  }
  // The page that is the one selected group; null otherwise.
  TSelector* OneSelectedPage() {
    const std::vector<TReferentItem*>& groups = this->SelectedGroups();
    return groups.size() == 1 ? As<TSelector>(groups.front()) : nullptr;
  }
  bool KindAllowed(int32_t kind) {
    TSelector* page = OneSelectedPage();
    if (page == nullptr || kind < 0 || kind >= kTradeObjKinds) return false;
    const int32_t type = page->GetSelectorType();
    return type >= 0 && type < 256 && usage_[size_t(type)].test(size_t(kind));
  }

 private:
  TSelectorUsageTable usage_{};

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TSelectorDetailTab, typename Base::TRules> {
   public:
    using TFormRules<TSelectorDetailTab, typename Base::TRules>::TFormRules;
    using TFormRules<TSelectorDetailTab, typename Base::TRules>::form_;

    void SetupTab(TvqTab& tab) override {
      Base::TRules::SetupTab(tab);
      if (tab.ItemClass != TSelectorDetail::StaticClass()) return;
      tab.SetLinkPropName("ObjectSifr");
      tab.ShowLinkTargets = true;
      tab.SetTagPropName("TradeObject");
      tab.OnFilterTag = [this](int32_t kind) { return form_.KindAllowed(kind); };
      for (int kind = 0; kind < kTradeObjKinds; ++kind) {
        const int32_t refNo = TradeObjRefNo(static_cast<TTradeObj>(kind));
        const char* className = TradeObjItemClassName(static_cast<TTradeObj>(kind));
        TClass cls = className != nullptr && *className != 0 ? GetClass(className) : nullptr;
        if (refNo == 0 || cls == nullptr || CollectionByRefNo(refNo) == nullptr) continue;
        if (FindRefEditFormClass(cls, kRefEditModeChoose) == nullptr) continue;
        std::function<bool(TReferentItem*)> filter;
        if (kind == toFuncKey) filter = [this](TReferentItem*) { return form_.OneSelectedPage() != nullptr; };
        tab.AddRefInfo(refNo, cls, std::move(filter), kind);
      }
    }
  };

 private:
  TRules rules_{*this};
};

class TfmSelectors : public TSelectorDetailTab<TfmRefEdit>, public IFormToolCommands {
 public:
  explicit TfmSelectors(TUserDialogs& dialogs) : TSelectorDetailTab<TfmRefEdit>(dialogs) {}
  std::string FormClassName() const override { return "TfmSelectors"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kSelectorHierarhiesRefNo, true, true));
    // Types, groups and pages are nodes; the buttons are the pages' rows.
    if (TvqClassTree* tree = Tree()) tree->Rule().TreeDepth = 4;
    DeclareRowUsageForm(*this, "TfmSelectors");
    TSelectorDetailTab::InitForm();
    SetShowRootNode(false);
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Selectors";
    imageIndex = 13;
  }

  std::vector<TFormToolCommand> ToolCommands() const override {
    return {{"aAddContent", "Add &Group Content", 3, 10}, {"aDefButtons", "&Add Default Buttons", 1, 10}};
  }
  void UpdateToolCommand(std::string_view name, bool& visible, bool& enabled) override {
    const std::vector<TReferentItem*>& groups = SelectedGroups();
    if (name == "aAddContent") {
      const std::vector<TReferentItem*>& items = Rows().Selected();
      visible = !items.empty() && AnyIs<TSelector>(items);
      enabled = AllAre<TSelector>(items);
    } else if (name == "aDefButtons") {
      // Hidden, it comes back once one group is selected; shown, it stays
      // while every selected group is a page.
      if (visible) {
        visible = AllAre<TSelector>(groups);
        TSelector* page = OneSelectedPage();
        enabled = page != nullptr && (GetItemLockFlags(page, false) & 8) == 0;
      } else {
        visible = enabled = groups.size() == 1;
      }
    }
  }
  bool ExecuteToolCommand(std::string_view name) override {
    if (name == "aAddContent") return AddGroupContent();
    if (name == "aDefButtons") return AddDefaultButtons();
    return false;
  }

  // A copy with buttons outside its own group loses its links to other pages: asked first.
  TReferentItem* CopyItem(TReferentCollection* collection, TReferentItem* source, TReferentItem* owner,
                          bool withSubItems) override {
    auto* page = As<TSelector>(source);
    if (page != nullptr && withSubItems && owner != page->GetGroup() && LinksOtherPages(*page) &&
        !RefEditConfirm(Dialogs(),
                        Format(Translate("Links to other selectors from '%s' copy will be removed, do you wish "
                                         "to continue?"),
                               {TVarRec(page->GetCaption(false))})))
      return nullptr;
    return TSelectorDetailTab::CopyItem(collection, source, owner, withSubItems);
  }

 private:
  static bool LinksOtherPages(TSelector& page) {
    const std::vector<TSelectorDetail*> buttons = page.GetDetails();
    return std::any_of(buttons.begin(), buttons.end(),
                       [](TSelectorDetail* d) { return d->FTradeObject == toSelector; });
  }
  bool AddGroupContent() {
    // A pending edit that cannot be sent stops the command: no page is
    // filled over the unsent edit (the view re-reads the command's state).
    if (!Session().Send(false)) return false;
    std::vector<std::string> changed;
    {
      TWaitCursor busy;
      for (TReferentItem* item : std::vector<TReferentItem*>(Rows().Selected()))
        if (auto* page = As<TSelector>(item); page != nullptr && page->FillFromOperation(true))
          changed.push_back(page->GetCaption(false));
    }
    if (changed.empty()) return false;
    std::string names;
    for (const std::string& n : changed) names += (names.empty() ? "" : ", ") + n;
    Dialogs().ShowMessage(
        TMessageKind::Information,
        Format(Translate("Items were included in the following Selector Pages: %s."), {TVarRec(names)}));
    return true;
  }
  bool AddDefaultButtons() {
    TSelector* page = OneSelectedPage();
    if (page == nullptr) return false;
    // The buttons are posted inside the window's transaction: pending
    // additions until the next save, dropped by an undo.
    const bool wasActive = IsRefTransactionActive();
    SetRefTransactionActive(true);
    std::vector<TSelectorDetail*> made;
    try {
      page->AddDefaultButtons(made);
    } catch (const Exception& e) {
      Session().Rollback();
      RefEditError(e.Message(), "");
      return false;
    }
    if (made.empty()) {
      if (!wasActive) SetRefTransactionActive(false);
      return false;
    }
    Transfer().SelectCreated(std::vector<TReferentItem*>(made.begin(), made.end()));
    Session().SetChangeCount(static_cast<int>(made.size()));
    return true;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmSelectors, TSelectorDetailTab<TfmRefEdit>::TRules> {
   public:
    using TFormRules<TfmSelectors, TSelectorDetailTab<TfmRefEdit>::TRules>::TFormRules;

    // No table view while a page is selected.
    bool AllowedViewMode(TvqViewMode mode) override {
      return mode != vmTable || !AnyIs<TSelector>(form_.SelectedGroups());
    }
    // A page moves or copies only into a group of its own selector type.
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      if (!TSelectorDetailTab::TRules::AllowMoveItem(item, parent, flag, newParent)) return false;
      auto* page = As<TSelector>(item);
      if (page == nullptr) return true;
      auto* group = As<TSelectorGroup>(newParent);
      return group != nullptr && group->GetSelectorType() == page->GetSelectorType();
    }
  };

 private:
  TRules rules_{*this};
};

// The selector groups below group 40 with the button tab of the selectors.
class TfmMenuTree : public TSelectorDetailTab<TfmRefEdit> {
 public:
  using TSelectorDetailTab::TSelectorDetailTab;
  std::string FormClassName() const override { return "TfmMenuTree"; }
  void InitForm() override {
    root_ = FindItemByRefNo(kSelectorGroupsRefNo, kMenuTreeRootGroup, true);
    SetClassifier(GetCollectionByRefNo(kSelectorGroupsRefNo, true, true));
    if (TvqClassTree* tree = Tree()) {
      tree->Rule().TreeDepth = 3;
      tree->Rule().FlatAllLevels = true;
      tree->SetAcceptItem(&TfmMenuTree::AcceptTreeItem, this);
    }
    TSelectorDetailTab::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Menu Tree";
    imageIndex = -1;
  }

 private:
  // At the top only the root group; below it, what the classifier holds.
  static bool AcceptTreeItem(void* data, TReferentItem* item, TReferentItem* parent) {
    auto* self = static_cast<TfmMenuTree*>(data);
    const bool top = parent == nullptr || parent->GetIdent() == 0 || parent->GetCollection() != item->GetCollection();
    return !top || item == self->root_ || As<TSelectorGroup>(item) == nullptr;
  }
  TReferentItem* root_ = nullptr;
};

class TfmFunctionKeys : public TfmRefEdit {
 public:
  explicit TfmFunctionKeys(TUserDialogs& dialogs) : TfmRefEdit(dialogs) {}
  std::string FormClassName() const override { return "TfmFunctionKeys"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kFunctionKeyGroupsRefNo, true, true));
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Function Keys";
    imageIndex = 39;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmFunctionKeys, TRefEditRules> {
   public:
    using TFormRules<TfmFunctionKeys, TRefEditRules>::TFormRules;

    // Operations from another window dropped on an empty spot of one group's list.
    bool AcceptsExternalDrop(bool onTree, const std::vector<TReferentItem*>& dragged, TReferentItem* target) override {
      const std::vector<TReferentItem*>& groups = form_.SelectedGroups();
      return !onTree && target == nullptr && groups.size() == 1 && groups.front() != nullptr && !dragged.empty() &&
             AllAre<TVQ7Operation>(dragged);
    }
    // Each active operation becomes a key of the selected group.
    int DropExternalItems(const std::vector<TReferentItem*>& items, TReferentItem* target) override {
      if (target != nullptr) return 0;
      std::vector<TReferentItem*> made;
      form_.BeginUpdate();
      for (TVQ7Operation* op : OperationsForNewKeys(items)) {
        const std::vector<TReferentItem*>& groups = form_.SelectedGroups();
        auto* group = groups.empty() ? nullptr : As<TVQ7FunctionKeyGroup>(groups.front());
        if (group == nullptr) break;
        auto* key =
            As<TVQ7FunctionKey>(form_.CreateNewItem(CollectionByRefNo(kFunctionKeysRefNo), nullptr, group, nullptr, 0));
        if (key == nullptr) continue;
        key->SetName(dynstr040(op->FOpName.Value()));
        key->SetAltName(dynstr040(op->FOpAltName.Value()));
        key->FFOperation = op->GetIdent();
        key->FEOperation = op->GetIdent();
        made.push_back(key);
      }
      form_.EndUpdate();
      if (!made.empty()) form_.Transfer().SelectCreated(made);
      return static_cast<int>(made.size());
    }
    void LinkDropped(TReferentItem* target, TReferentItem* dragged, const std::string& propName) override {
      if (auto* key = As<TVQ7FunctionKey>(target)) key->FEOperation = dragged->GetIdent();
    }
    void ItemCreated(TReferentItem* item) override {
      if (auto* group = As<TVQ7FunctionKeyGroup>(item)) group->SetStatus(rsActive);
    }
    int RestoreStatus(TReferentItem* item, int inherited) override {
      return As<TVQ7FunctionKeyGroup>(item) != nullptr ? rsActive : inherited;
    }
  };

 private:
  TRules rules_{*this};
};

class TfmCashForms : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  std::string FormClassName() const override { return "TfmCashForms"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kFormsRefNo, true, true));
    if (TvqClassTree* tree = Tree()) {
      tree->Rule().ItemClasses = {TVQ7Form::StaticClass(), TVQ7FormDetail::StaticClass()};
      tree->SetAcceptItem(&TfmCashForms::AcceptTreeItem, this);
    }
    TfmRefEdit::InitForm();
    SetShowRootNode(false);
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Forms";
    imageIndex = 28;
  }

 private:
  static bool IsNote(TReferentItem* item) {
    auto* form = As<TVQ7Form>(item);
    return form != nullptr && form->FFormType == ftScreenSaverNote;
  }
  static bool AcceptTreeItem(void*, TReferentItem* item, TReferentItem*) { return !IsNote(item); }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmCashForms, TRefEditRules> {
   public:
    using TFormRules<TfmCashForms, TRefEditRules>::TFormRules;

    // Screen-saver notes have an editor of their own.
    bool ItemVisible(TReferentItem* item) override { return !IsNote(item) && IRefEditRowPolicy::ItemVisible(item); }
    // Forms are never made here; their variants are.
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override {
      return cls == nullptr || !cls->InheritsFrom(TVQ7Form::StaticClass());
    }
    TReferentItem* ExecuteAddAction(TvqAddAction& action) override {
      if (action.ItemClass != nullptr && action.ItemClass->InheritsFrom(TVQ7FormDetail::StaticClass())) {
        TReferentItem* owner = action.AddingToParent;
        if (owner == nullptr && !form_.SelectedGroups().empty()) owner = form_.SelectedGroups().front();
        CheckFormVariantAdd(owner, action.CreatingCopyOf != nullptr);
      }
      return IRefEditMakePolicy::ExecuteAddAction(action);
    }
    bool ShowProperty(const std::string& name) override {
      return ShowScreenFormProperty(name, form_.SelectedGroups()) && IRefEditInspectPolicy::ShowProperty(name);
    }
  };

 private:
  TRules rules_{*this};
};

class TfmFormSchemes : public TfmRefEdit {
 public:
  explicit TfmFormSchemes(TUserDialogs& dialogs) : TfmRefEdit(dialogs) {}
  std::string FormClassName() const override { return "TfmFormSchemes"; }
  ~TfmFormSchemes() override {
    if (details_ != nullptr) details_->Notifications().RemoveFromList(kNotifySync, FormDetailsProc());
  }
  void InitForm() override {
    details_ = CollectionByRefNo(kFormDetailsRefNo);
    if (details_ != nullptr) details_->Notifications().AddToList(kNotifySync, FormDetailsProc());
    SetClassifier(GetCollectionByRefNo(kFormSchemesRefNo, true, true));
    DeclareRowUsageForm(*this, "TfmFormSchemes");
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Form Schemes";
    imageIndex = 52;
  }
  static bool FormScriptOffered(TReferentItem* item) {
    auto* script = As<TVQ7PasScript>(item);
    if (script == nullptr) return false;
    const int32_t type = script->FParent.Value();
    return type == 1 || type == 12;
  }

 private:
  // A handler object of its own names the procedure, so the window's own
  // change handlers never take it along when they are removed.
  TRefNotifyProc FormDetailsProc() { return NotifyMethod<&TDetailsHandler::Changed>(&handler_); }
  struct TDetailsHandler {
    TfmFormSchemes* Form;
    void Changed(const TNotifyArgs& args) {
      if (args.Origin > 1) return;
      Form->updateInspection();
    }
  };
  TReferentCollection* details_ = nullptr;
  TDetailsHandler handler_{this};

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmFormSchemes, TRefEditRules> {
   public:
    using TFormRules<TfmFormSchemes, TRefEditRules>::TFormRules;

    bool AllowedViewMode(TvqViewMode mode) override { return mode != vmTable; }
    // The scheme's scripts: form scripts of script types 1 and 12.
    void SetupTab(TvqTab& tab) override {
      IRefEditTabPolicy::SetupTab(tab);
      if (tab.ItemClass != TFormSchemeChild::StaticClass()) return;
      tab.SetLinkPropName("LinkSifr");
      tab.SetTagPropName("LinkRefNo");
      tab.ShowLinkTargets = true;
      tab.AddRefInfo(kScriptsRefNo, TVQ7PasScript::StaticClass(), &FormScriptOffered, kScriptsRefNo);
    }
  };

 private:
  TRules rules_{*this};
};

template <class T>
TfmRefEdit* MakeCashForm(TUserDialogs& dialogs) {
  return new T(dialogs);
}

const TRefEditFormClassInfo kCashScreenForms[] = {
    {"TfmSelectors", &MakeCashForm<TfmSelectors>},       {"TfmMenuTree", &MakeCashForm<TfmMenuTree>},
    {"TfmFunctionKeys", &MakeCashForm<TfmFunctionKeys>}, {"TfmCashForms", &MakeCashForm<TfmCashForms>},
    {"TfmFormSchemes", &MakeCashForm<TfmFormSchemes>},
};

}  // namespace

TRefEditFormClass FindCashScreenForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kCashScreenForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
