#include "inspector/editors/longsetedit.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>

#include "core/text/localize.h"
#include "core/values/longset.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/rightseditors.h"
#include "kernel/programcontext.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/dialogs.h"
#include "ui/messageform.h"

namespace vq {

namespace {

struct TLongSetRegistration {
  std::string ClassName, PropName;
  int32_t RefNo;
};

std::vector<TLongSetRegistration>& LongSetRegistrations() {
  static std::vector<TLongSetRegistration> list;
  return list;
}

bool LessCaption(const std::string& a, const std::string& b) { return CompareText(a, b) < 0; }

// The typed list: upper-cased, without brackets, split at commas (the blank after a comma dropped).
std::set<std::string> TypedCaptions(const std::string& text) {
  std::string s;
  for (char c : UpperCase(text))
    if (c != '[' && c != ']') s += c;
  std::set<std::string> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    std::string part = s.substr(start, comma - start);
    if (!part.empty()) out.insert(part);
    start = comma + 1;
    if (start < s.size() && s[start] == ' ') ++start;
  }
  return out;
}

}  // namespace

void RegisterLongSetProperty(const std::string& className, const std::string& propName, int32_t refNo) {
  LongSetRegistrations().insert(LongSetRegistrations().begin(), {className, propName, refNo});
}

int32_t LongSetPropertyRefNo(TObject* object, const std::string& propName) {
  if (object == nullptr) return 0;
  for (const TLongSetRegistration& r : LongSetRegistrations()) {
    TClass cls = GetClass(r.ClassName);
    if (cls != nullptr && object->InheritsFrom(cls) && SameText(r.PropName, propName)) return r.RefNo;
  }
  return 0;
}

// --- the set editor

bool TLongSetProperty::GetAttribute(int attribute) {
  return attribute == paSubProperties || attribute == paDialog || attribute == paMultiSelect ||
         attribute == paRevertable;
}

TLongSet* TLongSetProperty::GetLongSetAt(int index) {
  if (index < 0 || index >= PropCount) return nullptr;
  const TEntry& e = Entry(index);
  if (e.Instance == nullptr || e.PropInfo == nullptr || e.PropInfo->Kind != tkClass) return nullptr;
  return ObjectAs<TLongSet>(GetObjectProp(e.Instance, e.PropInfo));
}

int32_t TLongSetProperty::GetElementRefNo() {
  return PropCount > 0 && Entry(0).PropInfo ? LongSetPropertyRefNo(Entry(0).Instance, Entry(0).PropInfo->Name) : 0;
}

bool TLongSetProperty::LongSetSuitableItem(TReferentItem* item, bool) {
  if (item == nullptr || IsItemDeleted(item)) return false;
  auto* classifier = ObjectAs<TClassifier>(item->GetCollection());
  return classifier == nullptr || classifier->GetParentItem(item) != nullptr || !classifier->IsFlat() ||
         item->GetIdent() != 0;
}

int32_t TLongSetProperty::GetItemBit(TReferentItem* item) {
  const std::string field = GetRefFieldName();
  if (SameText(field, "Sifr")) return item->GetIdent();
  const TPropInfo* p = item->ClassType()->FindProperty(field);
  return p != nullptr && IsOrdKind(p->Kind) ? static_cast<int32_t>(GetOrdProp(item, p)) : -1;
}

TReferentItem* TLongSetProperty::GroupOfElement(TReferentItem* element) {
  for (int32_t i = 0; element && element->GetCollection() && i < element->GetCollection()->UsingClassifierCount(); ++i)
    if (auto* classifier = ObjectAs<TClassifier>(element->GetCollection()->GetUsingClassifierAt(i)))
      if (TClassifierItem* parent = classifier->GetParentItem(element)) return parent;
  return nullptr;
}

std::string TLongSetProperty::GetFormCaption(TReferentCollection* collection) {
  return Translate("Choose a set of ") + Translate(GetClassCaptionPlural(collection->GetItemClass()));
}

bool TLongSetProperty::CollectionAvailable() {
  TReferentCollection* c = CollectionByRefNo(GetElementRefNo());
  return c != nullptr && c->IsLoaded();
}

std::vector<std::pair<std::string, TReferentItem*>> TLongSetProperty::Elements() {
  std::vector<std::pair<std::string, TReferentItem*>> out;
  TReferentCollection* c = CollectionByRefNo(GetElementRefNo());
  if (c == nullptr || !c->IsLoaded()) return out;
  std::vector<TReferentCollection*> sources{c};
  if (auto* classifier = ObjectAs<TClassifier>(c); classifier && GetChooseTerminals()) {
    for (int32_t i = 0; i < classifier->GetLeafCollections().Count(); ++i)
      sources.push_back(classifier->GetLeafCollections().GetCollection(i));
    if (sources.size() > 1) sources.erase(sources.begin());
  }
  for (TReferentCollection* source : sources)
    for (int32_t i = 0; source && i < source->GetCount(); ++i)
      if (TReferentItem* item = source->Item(i); LongSetSuitableItem(item, true))
        out.emplace_back(item->GetName(), item);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return LessCaption(a.first, b.first); });
  return out;
}

TLongSetProperty::~TLongSetProperty() { Watch(nullptr); }

void TLongSetProperty::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TvqPropertyEditor::SetPropEntry(index, instance, propInfo);
  if (index != 0) return;
  TReferentCollection* c = CollectionByRefNo(GetElementRefNo());
  // A tree of groups with leaves changes where its elements are: the first leaf collection.
  if (auto* classifier = ObjectAs<TClassifier>(c);
      classifier && GetChooseTerminals() && classifier->GetLeafCollections().Count() > 0)
    c = classifier->GetLeafCollections().GetCollection(0);
  Watch(c);
}

void TLongSetProperty::Watch(TReferentCollection* collection) {
  if (collection == watched_) return;
  const TRefNotifyProc proc = NotifyMethod<&TLongSetProperty::CollectionChanged>(this);
  // The collection may have gone before the editor: only a registered one is told.
  if (watched_ != nullptr && CollectionByRefNo(watched_->GetRefID()) == watched_)
    watched_->Notifications().RemoveFromList(kNotifySync, proc);
  watched_ = nullptr;
  if (collection == nullptr) return;
  try {
    collection->Notifications().AddToList(kNotifySync, proc);
    watched_ = collection;
  } catch (const std::exception&) {
    // A full list: the rows follow the collection at the next rebuild only.
  }
}

void TLongSetProperty::CollectionChanged(const TNotifyArgs& args) {
  if (args.ChangeType > nDeleted || QCoreApplication::instance() == nullptr) return;
  for (TvqInspectorModel* model : TvqInspectorModel::LiveModels()) {
    const auto& rows = model->Rows();
    if (std::none_of(rows.begin(), rows.end(), [this](TvqInspectorRow* row) { return row->Editor == this; })) continue;
    // Posted: the rebuild frees this editor, which is still inside the
    // notification. A burst of changes makes one rebuild.
    static std::set<TvqInspectorModel*> pending;
    if (!pending.insert(model).second) continue;
    QTimer::singleShot(0, QCoreApplication::instance(), [model] {
      pending.erase(model);
      const auto& live = TvqInspectorModel::LiveModels();
      if (std::find(live.begin(), live.end(), model) != live.end()) model->PostRefresh(true);
    });
  }
}

std::vector<TReferentItem*> TLongSetProperty::Groups() {
  std::vector<TReferentItem*> groups;
  for (const auto& [caption, item] : Elements())
    if (TReferentItem* group = GroupOfElement(item);
        group != nullptr && std::find(groups.begin(), groups.end(), group) == groups.end())
      groups.push_back(group);
  std::stable_sort(groups.begin(), groups.end(),
                   [](TReferentItem* a, TReferentItem* b) { return LessCaption(a->GetName(), b->GetName()); });
  return groups;
}

TReferentItem* TLongSetProperty::ChosenGroup() {
  const int64_t ident =
      PropCount > 0 && Entry(0).PropInfo != nullptr && IsOrdKind(Entry(0).PropInfo->Kind) ? GetOrdValue() : 0;
  if (ident == 0) return nullptr;
  for (TReferentItem* group : Groups())
    if (group->GetIdent() == ident) return group;
  return nullptr;
}

void TLongSetProperty::GetValueText(std::string& text) {
  if (!CollectionAvailable()) {
    text = Translate("<Unknown>");
    return;
  }
  if (GetOneGroupOnlyMode()) {
    const int64_t ident = GetOrdValue();
    TReferentItem* group = ChosenGroup();
    text = group != nullptr ? group->GetName() : ident == 0 ? std::string() : std::to_string(ident);
    return;
  }
  TLongSet* set = GetLongSetAt(0);
  std::string list;
  for (const auto& [caption, item] : Elements()) {
    const int32_t bit = GetItemBit(item);
    if (set && bit >= 0 && bit <= set->GetMaxIndex() && set->GetBit(bit) && ShowSubItemProp(item))
      list += (list.empty() ? "" : ", ") + caption;
  }
  text = "[" + list + "]";
}

bool TLongSetProperty::AllEqual() {
  if (PropCount < 2) return true;
  if (GetOneGroupOnlyMode()) {
    for (int i = 1; i < PropCount; ++i)
      if (GetOrdValueAt(i) != GetOrdValue()) return false;
    return true;
  }
  TLongSet* first = GetLongSetAt(0);
  for (int i = 1; i < PropCount; ++i) {
    TLongSet* other = GetLongSetAt(i);
    if (!first || !other || first->GetAsString() != other->GetAsString()) return false;
  }
  return true;
}

void TLongSetProperty::ChangeBit(TReferentItem* element, TLongSet* set, bool on) {
  const int32_t bit = GetItemBit(element);
  if (set == nullptr || bit < 0 || set->GetBit(bit) == on) return;
  BeforeBitChange(element, set, on);
  set->SetBit(bit, on);
  ValueChanged(element, set);
}

void TLongSetProperty::internalSetValue(const std::string& value) {
  if (GetOneGroupOnlyMode()) {
    std::string current;
    GetValueText(current);
    const std::string text = Trim(value);
    if (SameText(text, current)) return;
    int32_t ident = 0;
    if (!TryStrToInt(text, ident)) {
      ident = 0;
      for (TReferentItem* group : Groups())
        if (SameText(group->GetName(), text)) ident = group->GetIdent();
    }
    SetOrdValue(ident);
    // Another group: no element of the old one stays chosen.
    for (int i = 0; i < PropCount; ++i)
      if (TLongSet* set = GetLongSetAt(i)) set->Clear();
    return;
  }
  const std::set<std::string> typed = TypedCaptions(value);
  const auto elements = Elements();
  bool anyNamed = false;
  for (const auto& [caption, item] : elements) anyNamed = anyNamed || typed.count(UpperCase(caption)) > 0;
  bool anyOn = false;
  for (int i = 0; i < PropCount; ++i)
    if (TLongSet* set = GetLongSetAt(i)) anyOn = anyOn || !set->IsEmpty();
  if (anyOn && !anyNamed && !Dialogs().AskYesNo(Translate("Do you really want to clear ALL fields?"))) return;
  // Bits of numbers that name no element are kept. The sets change only
  // once every bit of every object was accepted.
  std::vector<std::unique_ptr<TLongSet>> results;
  for (int i = 0; i < PropCount; ++i) {
    TLongSet* set = GetLongSetAt(i);
    if (set == nullptr) {
      results.emplace_back();
      continue;
    }
    results.push_back(set->CreateEmpty());
    results.back()->Assign(set);
    for (const auto& [caption, item] : elements) {
      const bool wanted = ShowSubItemProp(item) && CanChangeItem(item) && typed.count(UpperCase(caption)) > 0;
      if (!wanted && !CanChangeItem(item)) continue;
      ChangeBit(item, results.back().get(), wanted);
    }
  }
  for (int i = 0; i < PropCount; ++i)
    if (results[size_t(i)]) GetLongSetAt(i)->Assign(results[size_t(i)].get());
}

void TLongSetProperty::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  for (const auto& [caption, item] : Elements()) {
    auto* row = new TLongSetElementProperty(owner, PropCount, this, item, caption);
    for (int i = 0; i < PropCount; ++i) row->SetPropEntry(i, Entry(i).Instance, Entry(i).PropInfo);
    proc(row);
  }
}

void TLongSetProperty::ButtonClick(TEditInfo& info) {
  if (info.ButtonIndex <= 0) {
    Edit(info.ReadOnly);
    return;
  }
  TLongSet* set = GetLongSetAt(0);
  if (set == nullptr) return;
  const bool oneGroup = GetOneGroupOnlyMode();
  TReferentItem* group = oneGroup ? ChosenGroup() : nullptr;
  if (oneGroup && group == nullptr) return;
  for (const auto& [caption, item] : Elements()) {
    if (!CanChangeItem(item) || (oneGroup && GroupOfElement(item) != group)) continue;
    const int32_t bit = GetItemBit(item);
    if (bit < 0 || bit > set->GetMaxIndex()) continue;
    const bool on = info.ButtonIndex == 1 ? true : info.ButtonIndex == 2 ? false : !set->GetBit(bit);
    ChangeBit(item, set, on);
  }
}

void TLongSetProperty::Edit(bool) {
  TLongSetChooseModel model;
  if (!model.Execute(*this)) RaisePropertyUnchanged();
  ClearChanged();
  if (!Dialogs().RunModal(&RunLongSetChooser, model)) RaisePropertyUnchanged();
  if (GetOneGroupOnlyMode()) {
    const int32_t chosen = model.SelectedGroup() != nullptr ? model.SelectedGroup()->GetIdent() : 0;
    if (chosen != GetOrdValue()) SetOrdValue(chosen);
  }
  if (!model.Apply()) RaisePropertyUnchanged();
}

// --- element rows

TLongSetElementProperty::TLongSetElementProperty(TObject* owner, int count, TvqPropertyEditor* parent,
                                                 TReferentItem* element, std::string caption)
    : TvqPropertyEditor(owner, count, parent),
      set_(dynamic_cast<TLongSetProperty*>(parent)),
      element_(element),
      caption_(std::move(caption)) {
  if (set_ == nullptr)
    AssertFailed("TLongSetElementProperty.Create: illegal parent editor specified", "LongSetEdit", 0);
  bit_ = element ? set_->GetItemBit(element) : -1;
}

bool TLongSetElementProperty::GetAttribute(int attribute) {
  switch (attribute) {
    case paValueList:
    case paMultiSelect:
    case paSortList:
    case paNotMovable:
      return true;
    case paReadOnly:
      return !set_->CanChangeItem(element_);
    default:
      return false;
  }
}

void TLongSetElementProperty::GetValueText(std::string& text) {
  TLongSet* set = set_->GetLongSetAt(0);
  text = set && bit_ >= 0 && bit_ <= set->GetMaxIndex() && set->GetBit(bit_) ? "True" : "False";
}

bool TLongSetElementProperty::AllEqual() {
  TLongSet* first = set_->GetLongSetAt(0);
  for (int i = 1; i < PropCount; ++i) {
    TLongSet* other = set_->GetLongSetAt(i);
    if (!first || !other || bit_ < 0 || first->GetBit(bit_) != other->GetBit(bit_)) return false;
  }
  return true;
}

void TLongSetElementProperty::GetValues(const TvqGetValueProc& proc) {
  proc("False", nullptr);
  proc("True", nullptr);
}

void TLongSetElementProperty::internalSetValue(const std::string& value) {
  const bool on = SameText(Trim(value), "True");
  for (int i = 0; i < PropCount; ++i) set_->ChangeBit(element_, set_->GetLongSetAt(i), on);
}

// --- the chooser

int TLongSetChooseModel::Add(TReferentItem* item, bool group, int parent) {
  nodes_.push_back({item, item->GetName(), group, {}, parent});
  const int index = static_cast<int>(nodes_.size()) - 1;
  (parent < 0 ? top_ : nodes_[size_t(parent)].Children).push_back(index);
  return index;
}

bool TLongSetChooseModel::Execute(TLongSetProperty& editor) {
  editor_ = &editor;
  nodes_.clear();
  top_.clear();
  TReferentCollection* c = CollectionByRefNo(editor.GetElementRefNo());
  TLongSet* first = editor.GetLongSetAt(0);
  if (c == nullptr || !c->IsLoaded() || first == nullptr) return false;
  working_ = first->CreateEmpty();
  working_->Assign(first);
  caption_ = editor.GetFormCaption(c);
  oneGroup_ = editor.GetOneGroupOnlyMode();
  selected_ = oneGroup_ ? editor.ChosenGroup() : nullptr;
  std::map<TReferentItem*, int> groups;
  for (const auto& [caption, item] : editor.Elements()) {
    int parent = -1;
    if (TReferentItem* group = editor.GroupOfElement(item)) {
      auto it = groups.find(group);
      parent = it != groups.end() ? it->second : (groups[group] = Add(group, true, -1));
    }
    Add(item, false, parent);
  }
  auto order = [this](int a, int b) {
    const TNode &x = nodes_[size_t(a)], &y = nodes_[size_t(b)];
    if (x.Group != y.Group) return x.Group;
    return LessCaption(x.Caption, y.Caption);
  };
  std::stable_sort(top_.begin(), top_.end(), order);
  for (TNode& n : nodes_) std::stable_sort(n.Children.begin(), n.Children.end(), order);
  return true;
}

bool TLongSetChooseModel::InSelectedGroup(int node) const {
  if (!oneGroup_) return true;
  const int parent = nodes_[size_t(node)].Parent;
  return selected_ != nullptr && parent >= 0 && nodes_[size_t(parent)].Item == selected_;
}

int TLongSetChooseModel::State(int node) const {
  const TNode& n = nodes_[size_t(node)];
  if (!n.Group) {
    const int32_t bit = editor_->GetItemBit(n.Item);
    const bool on = bit >= 0 && bit <= working_->GetMaxIndex() && working_->GetBit(bit);
    return on && InSelectedGroup(node) ? kChecked : kUnchecked;
  }
  int on = 0, all = 0;
  for (int child : n.Children) {
    ++all;
    on += State(child) == kChecked || State(child) == kFully ? 1 : 0;
  }
  // The chosen group of a one-group set shows as chosen even while empty.
  if (on == 0) return oneGroup_ && n.Item == selected_ ? kPartly : kUnchecked;
  return on == all ? kFully : kPartly;
}

void TLongSetChooseModel::FollowGroup(int node) {
  const int parent = nodes_[size_t(node)].Parent;
  selected_ = nullptr;
  if (parent < 0) return;
  for (int child : nodes_[size_t(parent)].Children) {
    const int32_t bit = editor_->GetItemBit(nodes_[size_t(child)].Item);
    if (!nodes_[size_t(child)].Group && bit >= 0 && bit <= working_->GetMaxIndex() && working_->GetBit(bit)) {
      selected_ = nodes_[size_t(parent)].Item;
      return;
    }
  }
}

bool TLongSetChooseModel::HasHelp() const {
  return editor_ != nullptr && (editor_->OnItemHelp != nullptr || editor_->HasOwnHelp());
}

std::string TLongSetChooseModel::HelpText(int node) const {
  std::string text;
  if (!HasHelp() || node < 0 || node >= int(nodes_.size())) return text;
  TReferentItem* item = nodes_[size_t(node)].Item;
  if (editor_->OnItemHelp != nullptr)
    editor_->OnItemHelp(item, text);
  else
    text = editor_->GetCurrentHelp(item);
  return text;
}

void TLongSetChooseModel::SetElement(int node, bool on) {
  const TNode& n = nodes_[size_t(node)];
  if (editor_->CanChangeItem(n.Item)) editor_->ChangeBit(n.Item, working_.get(), on);
}

void TLongSetChooseModel::Toggle(int node, TToggle mode) {
  const TNode& n = nodes_[size_t(node)];
  if (!editor_->CanChangeItem(n.Item)) return;
  if (!n.Group) {
    const bool on = mode == tToggle ? State(node) != kChecked : mode == tSet;
    if (oneGroup_ && selected_ != nullptr && !working_->IsEmpty() && !InSelectedGroup(node)) {
      // An element of another group: the set holds one group's elements only,
      // so the elements of the group chosen so far go first.
      for (std::size_t other = 0; other < nodes_.size(); ++other)
        if (!nodes_[other].Group && InSelectedGroup(int(other))) SetElement(int(other), false);
    }
    SetElement(node, on);
    if (oneGroup_) FollowGroup(node);
    return;
  }
  const TToggle applied = mode != tToggle ? mode : State(node) == kFully ? tClear : tSet;
  for (int child : std::vector<int>(n.Children)) Toggle(child, applied);
}

bool TLongSetChooseModel::Apply() {
  if (!editor_->WasChanged()) return false;
  for (int i = 0; i < editor_->PropCount; ++i)
    if (TLongSet* set = editor_->GetLongSetAt(i)) set->Assign(working_.get());
  return true;
}

int TLongSetChooseModel::FindNode(const std::string& caption) const {
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].Caption == caption) return static_cast<int>(i);
  return -1;
}

TfmLongSetChoose::TfmLongSetChoose(TLongSetChooseModel& model, QWidget* parent)
    : TvqUnicodeForm(parent), model_(model) {
  setObjectName("TfmLongSetChoose");
  SetCaption(model.Caption());
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  tree_ = new QTreeWidget(splitter);
  tree_->setObjectName("TreeView");
  tree_->setHeaderHidden(true);
  help_ = new QLabel(splitter);
  help_->setObjectName("lblHelp");
  help_->setWordWrap(true);
  help_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  help_->setVisible(model.HasHelp());
  splitter->addWidget(tree_);
  splitter->addWidget(help_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter);
  auto* buttons = new QHBoxLayout();
  auto* ok = new QPushButton(QString::fromStdString(Translate("OK")), this);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  items_.assign(model.Nodes().size(), nullptr);
  std::function<void(int, QTreeWidgetItem*)> add = [&](int node, QTreeWidgetItem* under) {
    auto* item = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(tree_);
    item->setText(0, QString::fromStdString(model.Nodes()[size_t(node)].Caption));
    item->setData(0, Qt::UserRole, node);
    if (const std::string help = model.HelpText(node); !help.empty()) item->setToolTip(0, QString::fromStdString(help));
    items_[size_t(node)] = item;
    for (int child : model.Nodes()[size_t(node)].Children) add(child, item);
  };
  for (int node : model.TopNodes()) add(node, nullptr);
  tree_->expandAll();
  if (model.HasHelp())
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
      help_->setText(current ? QString::fromStdString(model_.HelpText(current->data(0, Qt::UserRole).toInt()))
                             : QString());
    });
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    try {
      model_.Toggle(item->data(0, Qt::UserRole).toInt(), TLongSetChooseModel::tToggle);
    } catch (...) {
      ShowErrorMessage(this, std::current_exception(), "", false);
    }
    Refresh();
  });
  Refresh();
  resize(360, 420);
}

void TfmLongSetChoose::Refresh() {
  for (std::size_t node = 0; node < items_.size(); ++node) {
    const int state = model_.State(static_cast<int>(node));
    items_[node]->setCheckState(0, state == TLongSetChooseModel::kUnchecked ? Qt::Unchecked
                                   : state == TLongSetChooseModel::kPartly  ? Qt::PartiallyChecked
                                                                            : Qt::Checked);
  }
}

bool RunLongSetChooser(TLongSetChooseModel& model) {
  TfmLongSetChoose form(model);
  return ExecModal(form, false) == QDialog::Accepted;
}

// --- privileges

int32_t TPrivilegesEdit::GetElementRefNo() { return kPrivilegesRefNo; }

TReferentItem* TPrivilegesEdit::GroupOfElement(TReferentItem* element) {
  auto* privilege = ObjectAs<TPrivilege>(static_cast<TObject*>(element));
  TReferentCollection* groups = CollectionByRefNo(kPrivilegeGroupsRefNo);
  return privilege && groups ? groups->Find(privilege->FParent) : nullptr;
}

std::vector<int32_t> TPrivilegesEdit::Propagation(int32_t number, const TLongSet& set, bool on) {
  std::vector<int32_t> changed;
  TReferentCollection* privileges = CollectionByRefNo(kPrivilegesRefNo);
  if (privileges == nullptr) return changed;
  std::set<int32_t> seen{number};
  std::vector<int32_t> pending{number};
  while (!pending.empty()) {
    const int32_t current = pending.back();
    pending.pop_back();
    std::vector<int32_t> next;
    if (on) {
      // Switching on: every privilege that includes the switched one.
      for (int32_t i = 0; i < privileges->GetCount(); ++i)
        if (auto* p = ObjectAs<TPrivilege>(static_cast<TObject*>(privileges->Item(i))))
          if (p->GetDetails()->FindItem(current) != nullptr) next.push_back(p->GetIdent());
    } else if (auto* p = privileges->Find<TPrivilege>(current)) {
      // Switching off: every privilege the switched one includes.
      for (int32_t k = 0; k < p->GetDetails()->GetCount(); ++k) next.push_back(p->GetDetails()->GetItem(k)->GetIdent());
    }
    for (int32_t n : next) {
      if (!seen.insert(n).second) continue;
      pending.push_back(n);
      if (n >= 0 && n <= set.GetMaxIndex() && set.GetBit(n) != on) changed.push_back(n);
    }
  }
  return changed;
}

// Every privilege the switch would change is checked first; one not held
// refuses the switch and nothing changes.
void TPrivilegesEdit::BeforeBitChange(TReferentItem* element, TLongSet* set, bool on) {
  const int32_t number = GetItemBit(element);
  const std::vector<int32_t> dependent = Propagation(number, *set, on);
  CheckPrivilege(number);
  for (int32_t n : dependent) CheckPrivilege(n);
  TReferentCollection* privileges = CollectionByRefNo(kPrivilegesRefNo);
  for (int32_t n : dependent) {
    set->SetBit(n, on);
    ValueChanged(privileges ? privileges->Find(n) : nullptr, set);
  }
}

std::string TPrivilegesEdit::GetCurrentHelp(TReferentItem* item) {
  TReferentCollection* groups = CollectionByRefNo(kPrivilegeGroupsRefNo);
  if (item == nullptr || groups == nullptr || !groups->IsLoaded()) return {};
  if (auto* privilege = ObjectAs<TPrivilege>(static_cast<TObject*>(item))) {
    TReferentItem* group = groups->Find(privilege->FParent);
    return "[" + (group ? group->GetName() : std::string()) + "] " + privilege->GetName() + ":\n" +
           privilege->GetDescriptionText();
  }
  if (ObjectAs<TPrivilegeGroup>(static_cast<TObject*>(item)) != nullptr) return "[" + item->GetName() + "]";
  return {};
}

void RegisterLongSetEditors() { RegisterRightsEditors(); }

}  // namespace vq
