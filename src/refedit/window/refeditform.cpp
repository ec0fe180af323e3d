#include "refedit/window/refeditform.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/model/prioritycollection.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "inspector/base/propaliases.h"
#include "kernel/programcontext.h"
#include "refedit/commands/addcommands.h"
#include "refedit/transfer/moving.h"
#include "refedit/tree/chooser.h"
#include "refedit/tree/classsource.h"
#include "refedit/tree/classtree.h"
#include "refedit/views/buttonsview.h"
#include "refedit/views/itemstate.h"
#include "refedit/views/templatecommands.h"
#include "refedit/wait/waitservices.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/namepatterns.h"
#include "refedit/window/refedithost.h"
#include "refedit/window/refeditstate.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/debugconsole.h"
#include "ui/dialogs.h"
#include "ui/editorhooks.h"
#include "ui/waitcursor.h"

namespace vq {
namespace {

constexpr const char* kNeedsSavedItem = "You should save new item(s) before editing this property.";

std::vector<TObject*> AsObjects(const std::vector<TReferentItem*>& items) {
  return std::vector<TObject*>(items.begin(), items.end());
}

void RemoveFrom(std::vector<TReferentItem*>& list, const TReferentItem* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

bool Contains(const std::vector<TReferentItem*>& list, const TReferentItem* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Sets a flag for the scope.
class TFlagScope {
 public:
  TFlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
  ~TFlagScope() { flag_ = old_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

bool RefEditError(const std::string& message, const std::string& question) {
  // The error box asks the program's dialogs itself where they show no forms.
  if (question.empty()) {
    ShowErrorBox(-1, message, MsgButtons({mbOK}));
    return false;
  }
  return ShowErrorBox(-1, message + "\n\n" + Translate(question), MsgButtons({mbYes, mbNo})) == mrYes;
}

// What the window's parts need of it: the one object that implements
// their interfaces.
class TfmRefEdit::THost final : public IRefEditTabsHost,
                                public IRefEditRowsHost,
                                public IRefEditSessionHost,
                                public IRefEditTransferHost,
                                public IRefEditCommandHost {
 public:
  explicit THost(TfmRefEdit& window) : window_(window) {}

  // --- the rows
  ITreeSource& RowSource() override {
    if (!window_.treeSource_) window_.treeSource_ = std::make_unique<TClassifierTreeSource>();
    return *window_.treeSource_;
  }
  IRefEditRowPolicy& RowRules() override { return *window_.policies_.Rows; }

  // --- both parts
  TvqClassTree* Tree() override { return window_.Tree(); }
  const TRefEditPolicies& Policies() override { return window_.policies_; }
  void Changed() override { window_.Changed(); }
  void DropQueuedReports(TReferentItem* item) override { window_.notifications_.DropItem(item); }

  // --- the tabs
  void TabState(const TvqTab& tab, bool& visible, bool& enabled) override {
    window_.Policies().Tabs->GetTabState(tab, window_.SelectedGroups(), visible, enabled);
  }
  bool CollectionsOnly() const override { return window_.noTree_; }
  const std::vector<TReferentCollection*>& Collections() override { return window_.collections_; }
  TfmRefEdit* TabOwner() override { return &window_; }
  void ListenTo(TReferentCollection* collection) override { window_.RegisterLinkSource(collection, true); }

  // --- the session (and the transfer)
  std::string FormClassName() const override { return window_.FormClassName(); }
  bool Destroying() const override { return window_.destroying_; }
  bool ReadOnly() const override { return window_.ReadOnly(); }
  bool Adding() const override { return window_.transfer_.Adding(); }
  std::vector<TReferentItem*>& SelectedRows() override { return window_.rows_.Selected(); }
  std::vector<TReferentItem*> SelectedGroups() override { return window_.SelectedGroups(); }
  void SendObject(TReferentItem* object) override { window_.SendObject(object); }
  void BeginUpdate() override { window_.BeginUpdate(); }
  void EndUpdate() override { window_.EndUpdate(); }
  void Uninspect(TReferentItem* item) override { window_.inspector_->RemoveInspectedObject(item); }
  void CheckRequiredProperties() override { window_.inspector_->CheckRequiredProperties(); }
  void FocusErrorProperty(int helpContext) override { window_.FocusErrorProperty(helpContext); }
  void DropNewObjects() override { window_.DropNewObjects(); }
  void RolledBack() override {
    window_.inspector_->RefreshRows(false);
    window_.updateInspection();
  }

  // --- the transfer
  TvqTab* CurrentTab() override { return window_.tabSet_.Current(); }
  bool RecycleBin() const override { return window_.RecycleBin(); }
  TUserDialogs& Dialogs() override { return window_.Dialogs(); }
  TRefEditRows& EditRows() override { return window_.rows_; }
  TRefEditSession& Session() override { return window_.session_; }
  bool StartNewSelection() override { return window_.StartNewSelection(); }
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override {
    return window_.CreateNewItem(collection, cls, owner, source, key);
  }
  TReferentItem* CopyItem(TReferentCollection* collection, TReferentItem* source, TReferentItem* owner,
                          bool withSubItems) override {
    return window_.CopyItem(collection, source, owner, withSubItems);
  }
  void LinkNewItem(TReferentItem* owner, TReferentItem* item) override { window_.LinkNewItem(owner, item); }
  int RestoreStatus(TReferentItem* item) override { return window_.RestoreStatus(item); }
  void UpdateTabs() override { window_.UpdateTabs(); }
  void RedrawRows() override { window_.drawListItems(); }
  void UpdateInspection() override { window_.updateInspection(); }
  void RemoveFromViews(TReferentItem* item) override {
    window_.RemoveItemFromViews(item->GetCollection(), item, item->GetFlags());
  }
  void DeleteOne(TReferentItem* item) override { window_.DeleteItem(item); }
  void ShowPropertiesTab() override { window_.tabSet_.ShowProperties(); }

  // --- the command set
  const std::vector<TvqTab>& Tabs() override { return window_.tabSet_.List(); }
  TObject* Classifier() override { return window_.Classifier(); }
  TvqViewMode ViewMode() const override { return window_.rows_.ViewMode(); }
  TAddActionFacts FactsOf(TvqAddAction& action) override { return AddActionFactsOf(window_, action); }
  bool ConfirmFindReset() override { return window_.ConfirmFindReset(); }
  void FocusInspectorOn(TReferentItem* created) override { window_.FocusInspectorOn(created); }

 private:
  TfmRefEdit& window_;
};

TfmRefEdit::TfmRefEdit(TUserDialogs& dialogs)
    : host_(std::make_unique<THost>(*this)),
      rows_(*host_),
      tabSet_(*host_),
      inspector_(std::make_unique<TvqInspectorModel>(dialogs)),
      session_(*host_),
      transfer_(*host_),
      commandSet_(*host_, transfer_),
      commands_(std::make_unique<TRefEditCommands>(*this)) {
  SetRules(ownRules_);
}

TfmRefEdit::~TfmRefEdit() {
  destroying_ = true;
  RegisterChangeHandler(false);
  ReleaseInternalClassifier();
  SaveSettings();
  // A closing window can not refuse: a failed layout write is dropped.
  try {
    AskSaveViewSettings();
  } catch (const std::exception&) {
  }
  // They hold the store.
  templateCommands_.reset();
  FreeStore();
}

void TfmRefEdit::AfterConstruction(IRefEditOwner* owner, bool modal) {
  owner_ = owner;
  modal_ = modal;
  editAllowed_ = true;
  TFlagScope creating(creating_, true);
  const std::string name = FormClassName();
  // The first window of a class keeps its settings apart from further ones.
  if (modal)
    storePrefix_ = name + "_modal";
  else if (owner == nullptr)
    storePrefix_ = name;
  else
    storePrefix_ = name + (owner->CountWindowsOfClass(name) == 1 ? "_first" : "_next");
  CreateStore();
  inspector_->CheckObjectsOnChange = (policies_.Inspect->GetEditorOptions() & eoCheckOnChange) != 0;
  inspector_->OnPropertyChanging = [this](TvqPropertyEditor* editor, TvqModifiedMode& mode, bool tentative) {
    OnPropertyChanging(editor, mode, tentative);
  };
  inspector_->OnPropertyChanged = [this](TvqModifiedMode mode) { InspectorPropertyChanged(mode); };
  inspector_->OnFilterProperty = [this](const TPropInfo* prop) { return InspFilterProperty(prop); };
  inspector_->OnShowProperty = [this](const std::string& name, TObject* object, bool& allow) {
    allow = object ? PropertyShownHook(object, name) : policies_.Inspect->ShowProperty(name);
  };
  inspector_->OnEditProperty = [this](const std::string& name, TObject* object, bool& allow) {
    allow = InspEditProperty(name, object);
  };
  inspector_->OnEditButtonClick = [this](TvqPropertyEditor* editor, bool& allowEdit) {
    session_.RememberModified();
    auto* item = editor ? ObjectAs<TReferentItem>(editor->GetComponent(0)) : nullptr;
    if (item == nullptr || !item->HasFlag(TReferentItem::rfNew) ||
        !policies_.Inspect->PropertyNeedsSavedItem(editor, item->GetCollection()))
      return;
    // A question, not an error: the question box with Yes and No.
    allowEdit = RefEditConfirm(Dialogs(), Translate(kNeedsSavedItem) + "\n\n" + Translate("Save and continue?")) &&
                session_.Save();
  };
  {
    TDebugBlock block("%S.initForm", {TVarRec(name)});
    InitForm();
  }
}

void TfmRefEdit::InitForm() {
  if (!showRootSet_) showRoot_ = !IsFlatTree();
  if (tree_) tree_->SetShowRoot(showRoot_);
  tabSet_.Build();
  UpdateTabs();
  commandSet_.BuildAddActions();
  if (tree_) tree_->drawTreeItems();
  drawListItems();
  hiddenPropPatterns_ = std::make_unique<TNamePatterns>(policies_.Inspect->HiddenPropPatternsText());
}

void TfmRefEdit::FormShow() {
  TDebugBlock block("%S.formShow", {TVarRec(FormClassName())});
  TFlagScope showing(showing_, true);
  policies_.Tabs->PrepareShow();
  UpdateCaption();
  RestoreSettings();
  UpdateTabs();
  if (!tabSet_.SelectedOnce()) {
    if (const int first = tabSet_.FirstAvailable(); first >= 0) tabSet_.SetIndex(first);
    tabSet_.MarkSelectedOnce();
    drawListItems();
  }
  // A form that hid (or showed) the root after the inherited InitForm.
  if (tree_ && tree_->RootNodeDrawn() != showRoot_) RedrawTree();
  if (tree_ && tree_->SelectedGroups().empty()) RestoreGroupSelection();
  // A chooser opens on the rows of its class where a tab lists them.
  if (const int tab = tabSet_.ChooserTab(modalSelect_ != 0 ? chooserClass_ : nullptr); tab >= 0) SelectTab(tab);
  // The groups show their sequence: a stored tree order does not stay behind it.
  if (GroupSequenceHeaderShown()) tree_->SetArrangeStyle(asAuto);
}

void TfmRefEdit::RestoreGroupSelection() {
  std::vector<TReferentItem*> groups;
  if (HasRememberedState(FormClassName()))
    for (const auto& [refNo, ident] : RememberedState(FormClassName()).Groups) {
      // A group of a collection without a fixed number (a window's own) is not found again.
      TReferentCollection* c = refNo > 0 && refNo < kRefNoCount ? GetCollectionByRefNo(refNo, false, false) : nullptr;
      auto* group = c != nullptr ? ObjectAs<TReferentItem>(c->FindItem(ident)) : nullptr;
      // A group gone since, or no longer in the tree, is left out.
      if (group != nullptr && tree_->FindTreeNode(group) != nullptr) groups.push_back(group);
    }
  if (groups.empty() && !tree_->TopNodes().empty()) groups.push_back(tree_->TopNodes().front()->Item);
  if (!groups.empty()) SelectGroups(groups);
}

void TfmRefEdit::SetFlatTree(bool on) {
  if (on == flatTree_) return;
  flatTree_ = on;
  if (!tree_) return;
  tree_->Rule().FlatTree = IsFlatTree();
  if (!creating_ && !showing_) RedrawTree();
}

bool TfmRefEdit::IsFlatTree() const {
  if (flatTree_) return true;
  auto* cls = dynamic_cast<TClassifier*>(classifier_);
  return cls != nullptr && cls->GetRoot() == nullptr;
}

void TfmRefEdit::SetShowRootNode(bool on) {
  showRootSet_ = true;
  if (on == showRoot_) return;
  showRoot_ = on;
  if (!tree_) return;
  tree_->SetShowRoot(on);
  if (!creating_ && !showing_) RedrawTree();
}

void TfmRefEdit::SetRootNodeCaption(std::string caption) {
  rootCaption_ = std::move(caption);
  if (!tree_) return;
  tree_->SetRootText(rootCaption_);
  if (!creating_ && !showing_) RedrawTree();
}

void TfmRefEdit::RedrawTree() {
  if (!tree_) return;
  TDebugBlock block("%S.drawAll", {TVarRec(FormClassName())});
  const std::vector<TReferentItem*> groups = tree_->SelectedGroups();
  tree_->drawTreeItems();
  std::vector<TReferentItem*> kept;
  for (TReferentItem* group : groups)
    if (group == nullptr || tree_->FindTreeNode(group) != nullptr) kept.push_back(group);
  tree_->SelectGroups(kept);
  drawListItems();
}

bool TfmRefEdit::FormCloseQuery() {
  TFlagScope closing(closing_, true);
  return session_.Send(false);
}

void TfmRefEdit::SetClassifier(TObject* classifier) {
  if (classifier != nullptr && ObjectAs<TReferentCollection>(classifier) == nullptr)
    AssertFailed("TfmRefEdit.SetClassifier: illegal classifier specified", "RefEdit", 1907);
  if (classifier == classifier_) return;
  RegisterChangeHandler(false);
  if (classifier != internal_) ReleaseInternalClassifier();
  classifier_ = classifier;
  collections_.clear();
  tree_.reset();
  treeSource_.reset();
  history_.Clear();
  if (auto* c = ObjectAs<TReferentCollection>(classifier)) collections_.push_back(c);
  if (auto* cls = dynamic_cast<TClassifier*>(classifier)) {
    // The classifier's groups make the tree; its leaf collections the tabs.
    treeSource_ = std::make_unique<TClassifierTreeSource>(*cls);
    tree_ = std::make_unique<TvqClassTree>(*treeSource_);
    tree_->Rule().FlatTree = IsFlatTree();
    tree_->SetShowRoot(showRoot_);
    tree_->SetRootText(rootCaption_);
    if (dynamic_cast<TCustomPriorityCollection*>(classifier) != nullptr)
      tree_->SequenceKey = [](TReferentItem* item) { return static_cast<int64_t>(PriorityPosition(item)); };
    TLeafCollections& leaves = cls->GetLeafCollections();
    for (int32_t i = 0; i < leaves.Count(); ++i) {
      TReferentCollection* leaf = leaves.GetCollection(i);
      if (leaf != nullptr && leaf != cls) collections_.push_back(leaf);
    }
  }
  RegisterChangeHandler(true);
}

void TfmRefEdit::SetCollectionNo(int32_t refNo) { SetCollections({GetCollectionByRefNo(refNo, true, true)}); }

void TfmRefEdit::SetCollections(const std::vector<TObject*>& collections) {
  std::vector<TReferentCollection*> list;
  for (TObject* object : collections) {
    auto* c = ObjectAs<TReferentCollection>(object);
    // vtObject is 7: anything else is the wrong kind of element.
    if (c == nullptr) throw Exception(std::to_string(object ? 7 : 0) + " is illegal variant type for instance");
    list.push_back(c);
  }
  RegisterChangeHandler(false);
  ReleaseInternalClassifier();
  internal_ = TInternalClassifier::CreateInternalClassifier(FormClassName() + "_Classifer");
  for (TReferentCollection* c : list) internal_->AddLeafCollection(c);
  classifier_ = internal_;
  tree_.reset();
  collections_ = std::move(list);
  noTree_ = true;
  RegisterChangeHandler(true);
}

void TfmRefEdit::RegisterChangeHandler(bool on) {
  for (TReferentCollection* c : registered_) c->Notifications().RemoveAllOf(this);
  registered_.clear();
  if (!on) return;
  for (TReferentCollection* c : collections_) {
    c->Notifications().AddToList(kNotifySync, NotifyMethod<&TfmRefEdit::CollectionChanged>(this));
    registered_.push_back(c);
  }
  for (const TvqTab& tab : tabSet_.List()) {
    RegisterLinkSource(tab.Collection, true);
    for (const TTabRefInfo& info : tab.RefInfos()) RegisterLinkSource(info.Collection, true);
  }
}

void TfmRefEdit::RegisterLinkSource(TReferentCollection* collection, bool on) {
  if (collection == nullptr) return;
  // The window's own collections stay registered whatever its tabs link to.
  if (std::find(collections_.begin(), collections_.end(), collection) != collections_.end()) return;
  auto it = std::find(registered_.begin(), registered_.end(), collection);
  if (on) {
    if (it != registered_.end()) return;
    collection->Notifications().AddToList(kNotifySync, NotifyMethod<&TfmRefEdit::CollectionChanged>(this));
    registered_.push_back(collection);
    return;
  }
  if (it == registered_.end()) return;
  // Another tab may still link into it, or list it.
  if (tabSet_.Uses(collection)) return;
  collection->Notifications().RemoveAllOf(this);
  registered_.erase(it);
}

void TfmRefEdit::GetCaptionInfo(std::string& caption, int& imageIndex) {
  caption = FormClassName();
  imageIndex = -1;
}

void TfmRefEdit::UpdateCaption() {
  std::string caption;
  int image = -1;
  GetCaptionInfo(caption, image);
  caption = Translate(caption);
  if (modalSelect_ != 0) {
    const std::string cls = chooserClass_ == nullptr ? std::string()
                            : modalSelect_ == 1      ? GetClassCaption(chooserClass_)
                                                     : GetClassCaptionPlural(chooserClass_);
    caption += " " + Format(Translate("[Choose %s]"), {TVarRec(cls)});
  } else if (owner_ != nullptr) {
    if (captionNumber_ == 0) captionNumber_ = owner_->CountWindowsOfClass(FormClassName());
    if (captionNumber_ > 1) caption = Format("[%d] %s", {TVarRec(captionNumber_), TVarRec(caption)});
  }
  if (recycleBin_) caption += " " + Translate("<<< Recycle Bin >>>");
  caption_ = caption;
  iconName_ = image >= 0 ? Format("NUM_%.2d", {TVarRec(image)}) : std::string();
}

std::string TfmRefEdit::GetItemCaption(TReferentItem* item) {
  return policies_.Rows->GetItemCaption(item, item->GetItemName());
}

void TfmRefEdit::ClearSelection() {
  rows_.Selected().clear();
  rows_.Rows().clear();
  updateInspection();
}

void TfmRefEdit::RebuildTabs() {
  ClearSelection();
  tabSet_.Build();
  UpdateTabs();
  commandSet_.BuildAddActions();
  drawListItems();
  updateInspection();
}

void TfmRefEdit::UpdateTabs() {
  const int previous = tabSet_.Refresh();
  FitFindToTab();
  if (tabSet_.Index() != previous) policies_.Tabs->TabSwitched(previous);
}

std::vector<TReferentItem*> TfmRefEdit::ChooserSelection() const {
  const bool single = modalSelect_ == 1;
  if (ChooserOkEnabled(single, chooserClass_, rows_.Selected(), ChooseFilter) || !tree_) return rows_.Selected();
  // The root stands for no group.
  std::vector<TReferentItem*> groups;
  for (TReferentItem* group : tree_->SelectedGroups())
    if (group != nullptr && group->GetIdent() != 0) groups.push_back(group);
  if (!groups.empty() && ChooserOkEnabled(single, chooserClass_, groups, ChooseFilter)) return groups;
  return rows_.Selected();
}

bool TfmRefEdit::OkEnabled() const {
  return modalSelect_ != 0 && ChooserOkEnabled(modalSelect_ == 1, chooserClass_, ChooserSelection(), ChooseFilter);
}

bool TfmRefEdit::SelectTab(int index) {
  if (index == tabSet_.Index()) return true;
  if (!tabSet_.InRange(index)) return false;
  if (!session_.Send(false)) return false;
  // The layouts of the tab that goes are asked about once, here.
  AskSaveViewSettings();
  const int previous = tabSet_.Index();
  tabSet_.SetIndex(index);
  FitFindToTab();
  policies_.Tabs->TabSwitched(previous);
  TFlagScope switching(switchingTab_, true);
  rows_.Selected().clear();
  drawListItems();
  updateInspection();
  return true;
}

void TfmRefEdit::drawListItems() {
  TDebugBlock block("%S.drawListItems", {TVarRec(FormClassName())});
  TFlagScope redrawing(redrawing_, true);
  rows_.Fill();
  // The selection keeps only listed items.
  if (rows_.KeepListedSelection()) updateInspection();
  ++redraws_;
  Changed();
}

bool TfmRefEdit::SelectRows(const std::vector<int>& rows, bool selected) {
  if (redrawing_ || redrawPending_) return false;
  if (!session_.Send(false)) {
    redrawPending_ = true;
    PostWindowMessage(wmRedrawRows);
    return false;
  }
  rows_.SelectRows(rows, selected);
  updateInspection();
  Changed();
  return true;
}

bool TfmRefEdit::LocateItem(TReferentItem* item) {
  if (item == nullptr) return false;
  TReferentCollection* collection = item->GetCollection();
  if (tree_ && treeSource_) {
    // An item of the classifier's own level, or of none of its levels, is a group.
    TClassifier* holder = collection == classifier_ ? nullptr : CollectionHolder(classifier_, collection);
    if (holder == nullptr) return tree_->FindTreeNode(item) != nullptr && SelectGroups({item});
    // The level that holds the item's collection gives its group, which the tree selects first.
    TReferentItem* group = holder->GetParentItem(item);
    if (group == nullptr) return false;
    std::vector<TReferentItem*> groups{group};
    // The root without a node of its own is the "All" node.
    if (tree_->FindTreeNode(group) == nullptr) {
      if (group->GetIdent() != 0) return false;
      groups = {nullptr};
    }
    if (!SelectGroups(groups)) return false;
  }
  int tab = -1;
  for (size_t i = 0; i < tabSet_.List().size() && tab < 0; ++i) {
    const TvqTab& t = tabSet_.List()[i];
    if (!t.Properties && TvqTab::GetCollection(&t) == collection && (NoTree() || t.Visible)) tab = static_cast<int>(i);
  }
  if (tab < 0 || !SelectTab(tab)) return false;
  const int row = rows_.RowOf(item);
  if (row < 0 || !session_.Send(false)) return false;
  rows_.Selected() = {rows_.Rows()[size_t(row)].first};
  drawListItems();
  updateInspection();
  ScrollSelectionIntoView();
  return rows_.Selected().size() == 1 && rows_.RowOf(rows_.Selected().front()) >= 0;
}

const std::vector<TReferentItem*>& TfmRefEdit::SelectedGroups() const {
  static const std::vector<TReferentItem*> kNone;
  return tree_ ? tree_->SelectedGroups() : kNone;
}

bool TfmRefEdit::SelectGroups(const std::vector<TReferentItem*>& groups) {
  if (!tree_) return false;
  if (groups == tree_->SelectedGroups()) return true;
  if (!session_.Send(false)) return false;
  if (!tree_->SelectGroups(groups)) return false;
  history_.Record(groups);
  // The next window of this form class starts on these groups.
  if (tabSet_.SelectedOnce()) {
    std::vector<std::pair<int32_t, int32_t>>& kept = RememberedState(FormClassName()).Groups;
    kept.clear();
    for (TReferentItem* group : groups)
      if (group != nullptr && group->GetCollection() != nullptr)
        kept.emplace_back(group->GetCollection()->GetRefID(), group->GetIdent());
  }
  rows_.Selected().clear();
  UpdateTabs();
  drawListItems();
  updateInspection();
  return true;
}

bool TfmRefEdit::PreviousGroups() {
  return history_.Previous([this](const TGroupHistory::TGroups& groups) { return SelectGroups(groups); });
}

bool TfmRefEdit::NextGroups() {
  return history_.Next([this](const TGroupHistory::TGroups& groups) { return SelectGroups(groups); });
}

void TfmRefEdit::SetIncludeSubtrees(bool on) {
  if (on == rows_.IncludeSubtrees()) return;
  rows_.SetIncludeSubtrees(on);
  drawListItems();
}

void TfmRefEdit::SetOverviewMode(bool on) {
  if (on == rows_.Overview()) return;
  rows_.SetOverview(on);
  drawListItems();
}

bool TfmRefEdit::SetBrowseMode(TBrowseMode mode) {
  if (!session_.Send(false)) return false;
  TReferentItem* first = rows_.Selected().empty() ? nullptr : rows_.Selected().front();
  rows_.SetBrowseMode(mode);
  UpdateTabs();
  drawListItems();
  if (first != nullptr && rows_.RowOf(first) >= 0 && !LocateItem(first)) updateInspection();
  return true;
}

void TfmRefEdit::SetFindVisible(bool visible) {
  if (visible) {
    rows_.Find().SetActive(true);
    drawListItems();
    inspector_->RefreshRows(false);
    return;
  }
  rows_.Find().SetActive(false);
  // A refused send keeps the mode; the rows go unfiltered all the same.
  if (!SetBrowseMode(ModeAfterFindClosed(rows_.BrowseMode()))) drawListItems();
}

void TfmRefEdit::SetFindText(const std::string& text) {
  if (text == rows_.Find().Text()) return;
  rows_.Find().SetText(text);
  if (rows_.Find().Active()) drawListItems();
}

bool TfmRefEdit::FindEnabled() { return TvqTab::GetCollection(tabSet_.Current()) != nullptr; }

void TfmRefEdit::FitFindToTab() {
  if (rows_.Find().Active() && !FindEnabled()) rows_.Find().SetActive(false);
}

void TfmRefEdit::SetFindFilter(bool active, const std::string& text) {
  if (active == rows_.Find().Active() && text == rows_.Find().Text()) return;
  rows_.Find().SetActive(active);
  rows_.Find().SetText(active ? text : std::string());
  drawListItems();
}

bool TfmRefEdit::ConfirmFindReset() {
  if (!rows_.Find().Active() || commandSet_.FocusedArea() == TvqArea::None) return true;
  if (!ConfirmSearchReset(rows_.Find(),
                          [this](const std::string& question) { return RefEditConfirm(Dialogs(), question); }))
    return false;
  // Closed as its Close button closes it: "Include Subtrees" gives way to the usual mode.
  if (!SetBrowseMode(ModeAfterFindClosed(rows_.BrowseMode()))) drawListItems();
  return true;
}

bool TfmRefEdit::SetListArrangeStyle(TvqArrangeStyle style, bool& beep) {
  beep = false;
  // The style as read: the table's own order reads asCustom.
  if (style == rows_.ArrangeStyle()) return false;
  TvqTab* tab = tabSet_.Current();
  const bool priority = dynamic_cast<TCustomPriorityCollection*>(TvqTab::GetCollection(tab)) != nullptr;
  rows_.Arrange().Write(style, priority, beep);
  if (rows_.ViewMode() == vmTable && rows_.GridOwnOrder()) {
    rows_.SetGridOwnOrder(false);
    if (OnResetGridOrder) OnResetGridOrder();
  }
  drawListItems();
  return true;
}

bool TfmRefEdit::SetGridOwnOrder(bool on) {
  if (on == rows_.GridOwnOrder()) return false;
  rows_.SetGridOwnOrder(on);
  const bool priority = dynamic_cast<TCustomPriorityCollection*>(TvqTab::GetCollection(tabSet_.Current())) != nullptr;
  // The sequence order of more than one row gives way to the table's own.
  const bool beep = on && priority && rows_.ViewMode() == vmTable && rows_.Rows().size() > 1;
  commandSet_.MarkStale();
  return beep;
}

bool TfmRefEdit::GroupSequenceHeaderShown() const {
  return tree_ != nullptr && IsFlatTree() && tree_->SequenceOrdered();
}

bool TfmRefEdit::SequenceHeaderShown() {
  return dynamic_cast<TCustomPriorityCollection*>(TvqTab::GetCollection(tabSet_.Current())) != nullptr;
}

TSequenceHeader TfmRefEdit::ItemsSequenceHeader() {
  return SequenceHeader(rows_.ArrangeStyle(), rows_.ViewMode() == vmTable, policies_.View->GetHeaderImageIndex(2));
}

bool TfmRefEdit::ViewModeAllowed(TvqViewMode mode) {
  return policies_.View->AllowedViewMode(mode) && (mode != vmButtons || ButtonsViewAllowed(rows_.Rows()));
}

bool TfmRefEdit::ApplyViewMode(TvqViewMode mode) {
  if (mode == rows_.ViewMode()) {
    askedView_ = mode;
    return true;
  }
  if (!ViewModeAllowed(mode)) return false;
  askedView_ = mode;
  rows_.SetViewMode(mode);
  drawListItems();
  return true;
}

void TfmRefEdit::Changed() {
  commandSet_.MarkStale();
  if (OnViewChanged) OnViewChanged();
}

// --- inspection

void TfmRefEdit::updateInspection() {
  if (inspecting_) return;
  TFlagScope inspecting(inspecting_, true);
  TDebugBlock block("%S.updateInspection", {TVarRec(FormClassName())});
  TWaitCursor busy;
  const std::vector<TObject*> inspected = policies_.Inspect->GetInspectedObjects();
  if (!switchingTab_ && InspectedClassesChange(inspected)) AskSaveViewSettingsReporting();
  if (inspector_->SetInspectedObjects(inspected) || !inspectorSetUp_) SetupInspector();
  // The row focused when the window last went, at the first inspection with rows.
  if (activePropPending_ && inspector_->RowCount() > 0) {
    activePropPending_ = false;
    inspector_->FocusProperty(activeOIProperty_);
  }
}

std::vector<TObject*> IRefEditInspectPolicy::GetInspectedObjects() {
  return AsObjects(RuledWindow().GetInspectedList());
}

void TfmRefEdit::SetupInspector() {
  // The captions of what the inspector shows, which a form may choose apart
  // from its selected items (the devices editor's driver).
  std::vector<TClass> classes;
  std::vector<TObject*> firsts;
  for (TObject* object : inspector_->InspectedObjects().Items()) {
    if (std::find(classes.begin(), classes.end(), object->ClassType()) != classes.end()) continue;
    classes.push_back(object->ClassType());
    firsts.push_back(object);
  }
  if (!LoadObjectsAliases(firsts, inspector_->Aliases(), true, RefPropertyFilter()) ||
      !LoadExtraClassAliases(classes, inspector_->Aliases())) {
    // Without its captions the window shows nothing.
    inspector_->SetInspectedObjects({});
    return;
  }
  std::vector<std::string> hidden;
  FillHiddenProps(0, classes, hidden);
  std::vector<std::string> readOnly;
  policies_.Inspect->FillReadOnlyProps(classes, readOnly);
  inspector_->HiddenProps = hidden;
  inspector_->ReadOnlyProps = readOnly;
  inspector_->RefreshRows(true);
  inspectorSetUp_ = true;
}

bool TfmRefEdit::LoadExtraClassAliases(const std::vector<TClass>& classes, TvqAliases& aliases) {
  std::vector<TClass> all = classes;
  policies_.Inspect->FillClassesList(all);
  if (all.size() <= classes.size()) return true;
  try {
    MergeClassAliases(std::vector<TClass>(all.begin() + std::ptrdiff_t(classes.size()), all.end()), aliases);
  } catch (const Exception& e) {
    RefEditError("Inspection settings were not loaded due to following errors:\n\n" + e.Message() +
                     "\n\nThe edit form will be closed.",
                 "");
    return false;
  }
  return true;
}

std::function<bool(TObject*, int32_t)> TfmRefEdit::RefPropertyFilter() {
  return [this](TObject* object, int32_t refNo) { return policies_.Inspect->ShowRefProperty(object, refNo); };
}

void TfmRefEdit::FillOwnHiddenProps(int kind, const std::vector<TClass>& classes, std::vector<std::string>& names) {
  // One object per class answers for its class: an inspected one (the
  // groups on the Properties page), else a row's.
  std::vector<TReferentItem*> candidates = GetInspectedList();
  for (const TListRow& row : rows_.Rows()) candidates.push_back(row.first);
  std::vector<std::vector<std::string>> perClass;
  for (TClass cls : classes) {
    for (TReferentItem* item : candidates) {
      if (item == nullptr || item->ClassType() != cls) continue;
      perClass.push_back(HiddenPropertiesHook(item, false));
      break;
    }
  }
  names.clear();
  if (perClass.empty()) return;
  auto has = [](const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return SameText(n, name); });
  };
  if (kind == 0) {
    // The inspector hides what any class hides.
    for (const auto& list : perClass)
      for (const std::string& n : list)
        if (!has(names, n)) names.push_back(n);
    return;
  }
  // The grid hides only what every class hides.
  for (const std::string& n : perClass.front())
    if (std::all_of(perClass.begin(), perClass.end(), [&](const auto& list) { return has(list, n); }))
      names.push_back(n);
}

bool TfmRefEdit::InspFilterProperty(const TPropInfo* prop) {
  if (!hiddenPropPatterns_ || hiddenPropPatterns_->Empty() || prop == nullptr) return true;
  return !hiddenPropPatterns_->Matches(prop->Name);
}

uint8_t IRefEditInspectPolicy::GetEditorOptions() { return BaseEditorOptions(RuledWindow().OptionMask()); }

void IRefEditMakePolicy::UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) {
  RuledWindow().CommandSet().UpdateAddAction(action, visible, enabled);
}

TReferentItem* IRefEditMakePolicy::ExecuteAddAction(TvqAddAction& action) {
  return RuledWindow().CommandSet().ExecuteAddAction(action);
}

std::string IRefEditInspectPolicy::HiddenPropPatternsText() {
  return GetParameterStringValue(kParamHiddenPropPatterns, "");
}

void TfmRefEdit::OnPropertyChanging(TvqPropertyEditor* editor, TvqModifiedMode& mode, bool tentative) {
  if (editor == nullptr) {
    mode = session_.Modified();
    return;
  }
  // Changes that are no modification of the items lock nothing.
  if (editor->HasAttribute(paNotRecorded)) return;
  std::vector<TReferentItem*> objects = GetInspectedList();
  std::vector<TObject*> affected;
  editor->AddAffectedObjects(affected);
  for (TObject* o : affected)
    if (auto* item = ObjectAs<TReferentItem>(o); item && !Contains(objects, item)) objects.push_back(item);
  if (session_.BeginEdit(objects)) {
    mode = PropertiesPage() ? mmGroups : mmItems;
    if (!tentative) session_.SetModified(mode);
  } else {
    mode = mmNone;
  }
}

void TfmRefEdit::OnPropertyChanged(TvqModifiedMode mode) {
  if (mode == mmNone) {
    session_.CancelEdits(session_.Modified());
    return;
  }
  if (mode == mmGroups || mode == mmItems) session_.SetModified(mode);
  for (TReferentItem* item : rows_.Selected()) RedrawItem(item->GetCollection(), item);
  Changed();
}

// --- pending changes

void TfmRefEdit::FocusErrorProperty(int helpContext) {
  const std::string name = ErrorPropertyHook(helpContext);
  if (!name.empty()) inspector_->FocusProperty(name);
}

void TfmRefEdit::SendObject(TReferentItem* object) {
  if (!object->IsEditing()) return;
  if (!session_.Undoing() && session_.Modified() != mmNone) {
    object->Post();
  } else if (object->HasFlag(TReferentItem::rfNew)) {
    RemoveItemFromViews(object->GetCollection(), object, object->GetFlags());
    object->Delete(0, false);
  } else {
    object->Cancel();
  }
}

void TfmRefEdit::DropNewObjects() {
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  std::vector<TReferentItem*> created;
  for (TReferentItem* item : rows_.Selected())
    if (manager->IsNewItemAction(item)) created.push_back(item);
  for (TReferentItem* item : created) {
    inspector_->RemoveInspectedObject(item);
    const int row = rows_.RowOf(item);
    if (row >= 0) rows_.Rows().erase(rows_.Rows().begin() + row);
    RemoveFrom(rows_.Selected(), item);
  }
  DropNewGroups();
  // The view still shows the dropped rows and nodes.
  Changed();
}

bool TfmRefEdit::StartNewSelection() {
  if (!session_.Send(false)) return false;
  rows_.Selected().clear();
  updateInspection();
  Changed();
  return true;
}

int TfmRefEdit::CanContinueAnswer() { return session_.Send(false) ? 0 : 1; }

bool TfmRefEdit::CanExecuteActions() { return CanContinueAnswer() == 0; }

bool TfmRefEdit::InspEditProperty(const std::string& name, TObject* object) {
  if (readOnly_) return false;
  if (!editAllowed_) return SameText(name, "CheckMark");
  return object != nullptr ? IsPropEditable(name, object) : policies_.Inspect->AllowEditProperty(name);
}

bool TfmRefEdit::RemoveItemFromViews(TReferentCollection* collection, TReferentItem* item, uint16_t flags) {
  if (flags & TReferentItem::rfNew) RemoveFrom(rows_.Selected(), item);
  if (tree_ && (flags & TReferentItem::rfNew)) tree_->RemoveTreeNode(tree_->NodeOf(item));
  // The selection holds shown items: a removed link takes its shown target along.
  std::vector<TReferentItem*> gone{item};
  for (size_t i = rows_.Rows().size(); i-- > 0;) {
    if (rows_.Rows()[i].first != item && rows_.Rows()[i].second != item) continue;
    if (rows_.Rows()[i].first != item) gone.push_back(rows_.Rows()[i].first);
    rows_.Rows().erase(rows_.Rows().begin() + long(i));
  }
  for (TReferentItem* shown : gone) {
    if (!Contains(rows_.Selected(), shown)) continue;
    RemoveFrom(rows_.Selected(), shown);
    inspector_->RemoveInspectedObject(shown);
  }
  TvqTab* tab = tabSet_.Current();
  return tab != nullptr && tab->Enabled && TvqTab::GetCollection(tab) == collection;
}

bool TfmRefEdit::RedrawItem(TReferentCollection* collection, TReferentItem* item) {
  const bool rebuild = RedrawRow(collection, item);
  policies_.Rows->ItemRedrawn(collection, item);
  return rebuild;
}

bool TfmRefEdit::RedrawRow(TReferentCollection* collection, TReferentItem* item) {
  TvqTab* tab = tabSet_.Current();
  // A link tab's rows show items of its source collections too.
  if (tab == nullptr || (TvqTab::GetCollection(tab) != collection && !tab->IsRefInfoCollection(collection)))
    return false;
  // Only the tab's own items make rows; a target nothing links to changes none.
  if (rows_.RowOf(item) < 0) return TvqTab::GetCollection(tab) == collection;
  // A shown item's row and, when inspected, its values are read again.
  ++redraws_;
  if (Contains(rows_.Selected(), item)) inspector_->RefreshRows(false);
  return false;
}

// --- notifications

void TfmRefEdit::CollectionChanged(const TNotifyArgs& args) {
  if (args.Origin == 2 || args.Origin == 3) return;
  TNotifyRec rec;
  rec.Collection = args.Collection;
  rec.Item = args.Item;
  rec.Related = args.Other;
  rec.RelatedIdent = args.Other ? args.Other->GetIdent() : 0;
  rec.Kind = args.ChangeType;
  rec.Ident = args.Ident;
  rec.ItemFlags = args.Item ? args.Item->GetFlags() : 0;
  if ((rec.Kind == nLeafChildAdded || rec.Kind == nLeafChildRemoved) && rec.Item)
    rec.Collection = rec.Item->GetCollection();
  if (!notifications_.Add(rec)) return;
  // The item goes after this report; its rows stay until the batch is applied.
  if (rec.Kind == nDeleted) {
    rows_.MarkRemoved(rec.Item);
    ForgetDeletedItem(rec.Item);
  }
  PostWindowMessage(wmChangesQueued);
}

void TfmRefEdit::ForgetDeletedItem(TReferentItem* item) {
  if (item == nullptr) return;
  if (tree_) tree_->Unselect(item);
  const std::vector<TObject*>& inspected = inspector_->InspectedObjects().Items();
  if (std::find(inspected.begin(), inspected.end(), static_cast<TObject*>(item)) != inspected.end())
    inspector_->RemoveInspectedObject(item);
}

void TfmRefEdit::EndUpdate() {
  if (--updateLevel_ == 0) PostWindowMessage(wmChangesQueued);
}

void TfmRefEdit::PostWindowMessage(int message) {
  if (poster_)
    poster_(message);
  else
    HandleWindowMessage(message);
}

void TfmRefEdit::AliasesChanged() {
  TWaitCursor busy;
  TFlagScope reloading(aliasesReloading_, true);
  UpdateCaption();
  UpdateTabs();
  // The captions of the selected groups' nodes come from the aliases too.
  if (tree_ && !IsFlatTree())
    for (TReferentItem* group : tree_->SelectedGroups()) tree_->FillTreeNode(tree_->NodeOf(group));
  // The inspector builds its captions again from the emptied cache.
  SetupInspector();
  Changed();
}

void TfmRefEdit::AltLanguageSwitched() {
  TWaitCursor busy;
  // The fonts cover every script the names are written in: there is no
  // charset to apply, only the names to draw again.
  if (!session_.Send(false)) return;
  RedrawEditor();
  inspector_->RefreshRows(false);
  Changed();
}

int TfmRefEdit::HandleWindowMessage(int message) {
  switch (message) {
    case wmCanContinue:
      return CanContinueAnswer();
    case wmChangesQueued:
      updates_.Message();
      return 0;
    case wmInspect:
      inspect_.Message();
      inspector_->ReadOnly = inspect_.Interval() > 500;
      return 0;
    case wmCutMarks:
      // The cut marks changed: every row is drawn again.
      Changed();
      return 0;
    case wmRedrawRows:
      redrawPending_ = false;
      ++redraws_;
      Changed();
      return 0;
    case kMsgAliasesChanged:
    case wmLanguageChanged:
      AliasesChanged();
      return 0;
    case wmAltLanguageSwitched:
      AltLanguageSwitched();
      return 0;
    default:
      return 0;
  }
}

void TfmRefEdit::UpdatesTimerTick() {
  updates_.Tick([this] { ApplyBatch(); }, "Set notify to");
}

void TfmRefEdit::InspectTimerTick() {
  ScopeExit writable([this] {
    if (inspect_.Counter() != 0) inspector_->ReadOnly = false;
  });
  inspect_.Tick([this] { updateInspection(); }, "Set inspection to");
}

void TfmRefEdit::ApplyBatch() {
  std::vector<TNotifyRec> entries = notifications_.Take();
  ScopeExit cleared([this] { rows_.ClearRemoved(); });
  enum : uint8_t {
    bfRefresh = 0x01,
    bfRebuild = 0x02,
    bfResort = 0x04,
    bfRedraw = 0x08,
    bfInspector = 0x10,
    bfSetup = 0x20
  };
  uint8_t flags = 0;
  TReferentCollection* first = collections_.empty() ? nullptr : collections_.front();
  // A change of any item may change what the inspector shows of the
  // selection (a parent's or a linked item's name), not only of its own.
  bool itemsChanged = false;
  // A stored group deleted keeps its node until the tree is drawn again.
  bool groupsGone = false;
  for (const TNotifyRec& e : entries) {
    if (e.Skipped) continue;
    // A collection loaded anew (a database replaced under it) changed whatever it holds.
    itemsChanged =
        itemsChanged || e.Kind == nInserted || e.Kind == nUpdated || e.Kind == nDeleted || e.Kind == nCollectionLoaded;
    // A queued item is used only while its collection still holds it under its ident.
    if (e.Item != nullptr && e.Kind != nDeleted &&
        (e.Collection == nullptr || e.Collection->FindItem(e.Ident) != static_cast<TIdentItem*>(e.Item)))
      continue;
    switch (e.Kind) {
      case nInserted:
      case nTreeChildAdded:
      case nLeafChildAdded:
        if (RedrawItem(e.Collection, e.Item)) flags |= bfRebuild;
        // A group's node takes its caption and picture again.
        if (tree_) tree_->FillTreeNode(tree_->NodeOf(e.Item));
        break;
      case nUpdated:
        if (IsItemDeleted(e.Item) && !recycleBin_) {
          if (RemoveItemFromViews(e.Collection, e.Item, e.ItemFlags)) flags |= bfRebuild;
        } else {
          if (RedrawItem(e.Collection, e.Item)) flags |= bfRebuild;
          if (tree_) tree_->FillTreeNode(tree_->NodeOf(e.Item));
        }
        break;
      case nDeleted:
        groupsGone = groupsGone || (tree_ && !(e.ItemFlags & TReferentItem::rfNew) && tree_->NodeOf(e.Item));
        if (RemoveItemFromViews(e.Collection, e.Item, e.ItemFlags)) flags |= bfRebuild;
        break;
      case nTreeChildRemoved:
      case nLeafChildRemoved:
        if (e.Related != nullptr && e.RelatedIdent != 0 && RemoveItemFromViews(e.Collection, e.Item, e.ItemFlags))
          flags |= bfRebuild;
        break;
      case nCollectionLoaded:
        if (e.Collection != nullptr && (e.Collection == classifier_ || e.Collection == first)) flags |= bfRefresh;
        break;
      case nPriorityOrderChanged:
        flags |= bfResort;
        break;
      case nRefPropsChanged:
        flags |= bfInspector | bfSetup;
        break;
      case nRefPropsValuesChanged:
        flags |= bfInspector;
        break;
      default:
        break;
    }
  }
  if (groupsGone) RedrawTree();
  if (flags & bfResort) {
    flags |= bfRedraw;
    if (tree_ && tree_->SequenceOrdered()) tree_->Resort();
  }
  if (flags & bfRefresh) {
    if (session_.Send(false)) drawListItems();
  } else if (flags & (bfRebuild | bfResort)) {
    drawListItems();
  } else if (flags & bfRedraw) {
    ++redraws_;
    Changed();
  } else if (!entries.empty()) {
    Changed();
  }
  if (flags & bfInspector) {
    inspector_->RefreshRows((flags & bfSetup) != 0);
    if (flags & bfSetup) SetupInspector();
  } else if (itemsChanged && inspector_->HasInspectedObjects()) {
    // A group chosen in the tree is inspected with no row selected: its rows
    // show what a designer just saved into it (a hall plan's items).
    inspector_->RefreshRows(false);
  }
}

void TfmRefEdit::ReleaseInternalClassifier() {
  if (internal_ == nullptr) return;
  TInternalClassifier* internal = internal_;
  internal_ = nullptr;
  if (classifier_ == internal) classifier_ = nullptr;
  internal->Release();
}

bool IRefEditMakePolicy::TabOffersCreate(const TvqTab& tab) {
  TReferentCollection* collection = TvqTab::GetCollection(&tab);
  if (collection == nullptr || TvqTab::GetItemClass(&tab) == nullptr) return false;
  const int32_t parentRefNo = GetParentRefNo(collection);
  if (parentRefNo == 0 || parentRefNo == collection->GetRefID()) return true;
  // The parents are the groups of the level above the tab's: a role's
  // employees are made under the selected role, whatever the tree's top.
  TObject* classifier = RuledWindow().Classifier();
  if (classifier == nullptr || classifier == RuledWindow().InternalClassifier()) return false;
  TClassifier* holder = CollectionHolder(classifier, collection);
  return holder != nullptr && holder->GetRefID() == parentRefNo;
}

TReferentItem* IRefEditMakePolicy::GetTabRootItem(const TvqTab& tab) {
  TReferentCollection* collection = TvqTab::GetCollection(&tab);
  const int32_t parentRefNo = GetParentRefNo(collection);
  TReferentCollection* parents = parentRefNo != 0 ? GetCollectionByRefNo(parentRefNo, true, false) : nullptr;
  if (parents == nullptr) return nullptr;
  TClass ownerClass = parents->GetItemClass();
  TRefEditFormClass form = FindRefEditFormClass(ownerClass, kRefEditModeChoose);
  if (form == nullptr) return nullptr;
  return ChooseItem(RuledWindow().Dialogs(), form, ownerClass,
                    [this](TReferentItem* item) { return AcceptOwnerCandidate(item); });
}

void TfmRefEdit::FocusInspectorOn(TReferentItem* created) {
  if (created == nullptr) return;
  std::string name = FocusPropertyHook(created);
  if (name.empty() && created->ClassType()->FindProperty("Name") != nullptr) name = "Name";
  if (!name.empty()) inspector_->FocusProperty(name);
  if (OnFocusInspector) OnFocusInspector();
}

void TfmRefEdit::DropNewGroups() {
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  if (tree_ == nullptr || manager == nullptr) return;
  const std::vector<TReferentItem*> groups = tree_->SelectedGroups();
  for (TReferentItem* group : groups) {
    if (!manager->IsNewItemAction(group)) continue;
    inspector_->RemoveInspectedObject(group);
    tree_->RemoveTreeNode(tree_->NodeOf(group));
  }
}

TReferentItem* TfmRefEdit::CopyItem(TReferentCollection* collection, TReferentItem* source, TReferentItem* owner,
                                    bool withSubItems) {
  TReferentItem* copy = CreateNewItem(collection, nullptr, owner, source, 0);
  // A group's copy takes the source's children along when asked: the server
  // reads the copy's flag with its creation.
  if (auto* node = dynamic_cast<TClassifierItem*>(copy)) node->SetAssignChildsOnServer(withSubItems);
  return copy;
}

void TfmRefEdit::LinkNewItem(TReferentItem* owner, TReferentItem* item) {
  auto* node = dynamic_cast<TClassifierItem*>(owner);
  // Ident 0 is a root: its children are every item of a flat level.
  if (node != nullptr && item != nullptr && owner->GetIdent() != 0) node->LinkChild(item);
}

void TfmRefEdit::DeleteItem(TReferentItem* item) { transfer_.DeleteStored(item); }

int TfmRefEdit::RestoreStatus(TReferentItem* item) { return policies_.Delete->RestoreStatus(item, rsInactive); }

}  // namespace vq
