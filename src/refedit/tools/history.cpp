#include "refedit/tools/history.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/values/longset.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/reftables.h"
#include "domain/model/domaindialogs.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "inspector/base/propaliases.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/longsetedit.h"
#include "kernel/errorkernel.h"
#include "kernel/programcontext.h"
#include "refedit/commands/itemactions.h"
#include "refedit/window/aliascache.h"
#include "refs/items/classif.h"
#include "refs/items/classprops.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refs/streams/netreader.h"
#include "refs/sync/synchronizer.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/qtext.h"

namespace vq {

namespace {

constexpr const char* kCustomPrefix = "^CUSTOM^";
// The viewer's call may wait for a long history: five hours.
constexpr int32_t kHistoryTimeout = 18000000;

bool IsOrderLink(const std::string& name) { return !name.empty() && (name.front() == ':' || name.back() == ':'); }

// A published property, else one the item has for an item of another
// collection ("PRICETYPES^1": its price of that price type).
const TPropInfo* FindProp(TObject* object, const std::string& name) {
  if (object == nullptr) return nullptr;
  if (const TPropInfo* prop = object->ClassType()->FindProperty(name)) return prop;
  return name.find('^') != std::string::npos ? GetObjectPropInfo(object, name, {}, false) : nullptr;
}

// The caption of such a property as its row shows it: the linked item's
// name and what follows the ident ("Main prices", "Main prices(Bonus)").
std::string LinkedPropertyCaption(const std::string& name) {
  const size_t caret = name.find('^');
  if (caret == std::string::npos) return {};
  size_t end = caret + 1;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  int32_t ident = 0;
  if (!TryStrToInt(name.substr(caret + 1, end - caret - 1), ident)) return {};
  TReferentCollection* c = FindCollectionByName(name.substr(0, caret), false, false);
  TReferentItem* linked = c != nullptr ? c->Find(ident) : nullptr;
  return linked != nullptr ? linked->GetItemName() + name.substr(end) : std::string();
}

bool IsLongSetProp(TObject* object, const TPropInfo* prop) {
  return prop != nullptr && prop->Kind == tkClass && ObjectAs<TLongSet>(GetObjectProp(object, prop)) != nullptr;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string TypeName(const TPropInfo* prop) { return prop->PropType ? prop->PropType->Name : std::string(); }

// The item of the collection whose bit is the number: by ident for "SIFR",
// else by the integer property of that name.
TReferentItem* ElementOfBit(TReferentCollection* c, const std::string& field, int32_t bit) {
  if (c == nullptr) return nullptr;
  if (SameText(field, "SIFR")) return c->Find(bit);
  for (int32_t i = 0; i < c->GetCount(); ++i) {
    TReferentItem* item = c->Item(i);
    const TPropInfo* p = FindProp(item, field);
    if (p != nullptr && IsOrdKind(p->Kind) && GetOrdProp(item, p) == bit) return item;
  }
  return nullptr;
}

std::string LongSetNumbers(const std::string& bytes) {
  std::string text;
  for (std::size_t b = 0; b < bytes.size() * 8; ++b)
    if (static_cast<unsigned char>(bytes[b / 8]) & (1u << (b % 8)))
      text += (text.empty() ? "" : ", ") + std::to_string(b);
  return text;
}

std::string UserCaption(int32_t user) {
  if (TReferentCollection* employees = CollectionByRefNo(kEmployeesRefNo))
    if (TReferentItem* e = employees->Find(user)) return e->GetName();
  return std::to_string(user);
}

}  // namespace

TLongSetElements DefaultLongSetElements(TObject* item, const std::string& propName) {
  const TPropInfo* prop = FindProp(item, propName);
  TvqPropertyEditorClass cls = prop ? GetPropertyEditorClass(prop, item) : nullptr;
  if (cls == nullptr || !EditorInheritsFrom(cls, TLongSetProperty::StaticEditorClass())) return {};
  std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, 1, nullptr));
  auto* set = static_cast<TLongSetProperty*>(editor.get());
  set->SetPropEntry(0, item, prop);
  return {set->GetElementRefNo(), set->GetRefFieldName()};
}

std::string HistoryPropertyCaption(TReferentItem* item, const std::string& propName) {
  if (propName.rfind(kCustomPrefix, 0) == 0) return propName.substr(std::strlen(kCustomPrefix));
  std::string caption = propName;
  if (item != nullptr) {
    TvqAliases aliases;
    LoadClassAliases(item, aliases);
    if (TvqPropItem* p = aliases.FindProp(propName); p != nullptr && !p->Caption.empty())
      caption = p->Caption;
    else if (std::string linked = LinkedPropertyCaption(propName); !linked.empty())
      caption = linked;
    if (IsLongSetProp(item, FindProp(item, propName))) caption = Format("%s: %s", {caption, Translate("basic")});
  }
  return caption;
}

std::string HistoryValueText(TReferentItem* item, const std::string& propName, const TLogValue& value) {
  TReferentCollection* c = item ? item->GetCollection() : nullptr;
  if (c == nullptr) return {};
  if (TClassInfoItem* info = FindClassInfo(static_cast<TObject*>(item)))
    if (info->GetPropList(ciplHideLogVals).IndexOf(propName) >= 0) return Translate("<Classified>");
  if (IsOrderLink(propName)) {
    TReferentItem* other = c->Find(value.AsInteger());
    return other ? other->GetName() : std::string();
  }
  // A blob logs its size; blobs are columns of their own, not published properties.
  if (const TStringList* blobs = c->GetBlobFields(); blobs != nullptr && blobs->IndexOf(propName) >= 0)
    return Format(Translate("%d bytes"), {value.AsInt64()});
  const TPropInfo* prop = FindProp(item, propName);
  if (prop == nullptr) return propName.rfind(kCustomPrefix, 0) == 0 ? value.FValue : std::string();
  const std::string type = TypeName(prop);
  switch (prop->Kind) {
    case tkInteger: {
      const int32_t v = value.AsInteger();
      if (type == "TPercent") return Fixed(v / 100.0, 2);
      const int32_t target = TRefLinks::GetLinkedRefNo(c->GetNameText(), propName);
      if (target != 0 && v != 0)
        if (TReferentCollection* linked = CollectionByRefNo(target))
          if (TReferentItem* other = linked->Find(v)) return other->GetName();
      return std::to_string(v);
    }
    case tkChar:
    case tkWChar:
      return std::string(1, static_cast<char>(value.AsInteger()));
    case tkEnumeration:
      return GetEnumName(prop->PropType, value.AsInteger());
    case tkFloat: {
      const double v = static_cast<double>(value.AsInt64()) / 1000000.0;
      if (type == "TDateTime") return v == 0 ? std::string() : DateTimeToStr(TDateTime(v));
      return Fixed(v, 6);
    }
    case tkString:
    case tkLString:
    case tkWString:
      return value.FValue;
    case tkSet:
      return SetToString(prop->PropType, static_cast<uint32_t>(value.AsInteger()));
    case tkClass: {
      TObject* held = GetObjectProp(item, prop);
      if (ObjectAs<TStrings>(held) != nullptr) {
        TStringList lines;
        lines.SetText(value.FValue);
        std::string text = Format(Translate("%d lines"), {lines.Count()});
        if (lines.Count() > 0) text += " (" + lines.Get(0) + " ...)";
        return text;
      }
      if (ObjectAs<TLongSet>(held) != nullptr) return LongSetNumbers(value.FValue);
      return {};
    }
    case tkInt64: {
      const int64_t v = value.AsInt64();
      if (type == "TQuantity" || type == "TWeight") return Fixed(v / 1000.0, 3);
      if (type == "TMoney" || type == "TPriceValue" || type == "TPriceValueMain") return Fixed(v / 100.0, 2);
      if (type == "TRate") return Fixed(v / 10000.0, 4);
      return std::to_string(v);
    }
    default:
      return {};
  }
}

// --- the viewer

void THistoryViewModel::SetHistory(const TItemHistory& history) {
  changes_.clear();
  for (int32_t i = 0; i < history.GetCount(); ++i) {
    auto* h = static_cast<THistoryItem*>(history.Item(i));
    THistoryChange change{h->GetIdent(), h->FMode, h->FUser, static_cast<double>(h->FWhen), {}};
    for (int32_t k = 0; k < h->GetEntries()->GetCount(); ++k) {
      auto* e = static_cast<THistoryEntry*>(h->GetEntries()->GetItem(k));
      THistoryRow row{static_cast<int32_t>(e->FLogPartType), e->FProp.Value(), e->FUserProp, e->GetValue1()->FValue,
                      e->GetValue2()->FValue};
      change.Rows.push_back(row);
      // A bit-set change gets one row per element that went or came.
      const TPropInfo* prop = FindProp(item_, row.Prop);
      if (!IsLongSetProp(item_, prop)) continue;
      const TLongSetElements elements = DefaultLongSetElements(item_, row.Prop);
      if (elements.RefNo == 0) continue;
      TReferentCollection* c = CollectionByRefNo(elements.RefNo);
      if (auto* classifier = ObjectAs<TClassifier>(c); classifier && classifier->GetLeafCollectionCount() > 0)
        c = classifier->GetLeafCollections().GetCollection(0);
      const std::string more =
          Format("^CUSTOM^%s: %s", {HistoryPropertyCaption(item_, row.Prop), Translate("more info")});
      const int32_t bits = static_cast<TLongSet*>(GetObjectProp(item_, prop))->GetByteSize() * 8;
      for (int32_t bit = 0; bit < bits; ++bit) {
        auto on = [bit](const std::string& bytes) {
          return std::size_t(bit / 8) < bytes.size() &&
                 (static_cast<unsigned char>(bytes[bit / 8]) & (1u << (bit % 8)));
        };
        const bool was = on(row.Value1), is = on(row.Value2);
        if (was == is) continue;
        TReferentItem* element = ElementOfBit(c, elements.FieldName, bit);
        change.Rows.push_back(
            {lptString, more, more, Translate(was ? "Removed" : "Added"),
             element ? Format("(%d) %s", {bit, element->GetName()}) : Format(Translate("<Unknown: %d >"), {bit})});
      }
    }
    changes_.push_back(std::move(change));
  }
}

std::string THistoryViewModel::Caption() const {
  if (item_ == nullptr) return Translate("History Viewer");
  return Format(Translate("History of %s '%s'"), {Translate(item_->GetClassCaption()), item_->GetName()});
}

std::string THistoryViewModel::User(int change) const { return UserCaption(changes_[size_t(change)].User); }

std::string THistoryViewModel::Time(int change) const {
  return DateTimeToStr(TDateTime(changes_[size_t(change)].When));
}

std::string THistoryViewModel::Type(int change) const {
  return Translate(HistoryModeCaption(changes_[size_t(change)].Mode));
}

std::string THistoryViewModel::Parent(int change) const {
  const THistoryChange& c = changes_[size_t(change)];
  if (!IsChildChangeMode(c.Mode) && !IsAsChildChangeMode(c.Mode)) return {};
  if (c.Rows.empty()) return Translate("<Not found parent item>");
  TLogValue refNo, ident;
  refNo.FValue = c.Rows.front().Value1;
  ident.FValue = c.Rows.front().Value2;
  TReferentCollection* parents = CollectionByRefNo(refNo.AsInteger());
  TReferentItem* parent = parents ? parents->Find(ident.AsInteger()) : nullptr;
  if (parent == nullptr) return Translate("<Not found parent item>");
  return Translate(parent->GetClassCaption()) + " '" + parent->GetName() + "'";
}

int THistoryViewModel::RowCount(int change) const {
  const THistoryChange& c = changes_[size_t(change)];
  return IsAsChildChangeMode(c.Mode) ? 0 : static_cast<int>(c.Rows.size());
}

std::string THistoryViewModel::Property(int change, int row) const {
  const THistoryRow& r = changes_[size_t(change)].Rows[size_t(row)];
  if (!r.Custom() && IsOrderLink(r.Prop)) return Translate(r.Prop.front() == ':' ? "<Previous Item>" : "<Next Item>");
  return HistoryPropertyCaption(item_, r.UserProp);
}

std::string THistoryViewModel::OldValue(int change, int row) const {
  const THistoryRow& r = changes_[size_t(change)].Rows[size_t(row)];
  TLogValue v;
  v.FValue = r.Value1;
  return r.Custom() ? r.Value1 : HistoryValueText(item_, r.Prop, v);
}

std::string THistoryViewModel::NewValue(int change, int row) const {
  const THistoryRow& r = changes_[size_t(change)].Rows[size_t(row)];
  TLogValue v;
  v.FValue = r.Value2;
  return r.Custom() ? r.Value2 : HistoryValueText(item_, r.Prop, v);
}

// --- the rollback preview

void THistoryRollbackModel::Prepare(const THistoryViewModel& view, int chosen) {
  if (chosen < 0 || chosen >= static_cast<int>(view.Changes().size()))
    AssertFailed("Can`t rollback without item history", "HistoryRB", __LINE__);
  item_ = view.Item();
  rows_.clear();
  const double from = view.Changes()[size_t(chosen)].When;
  std::set<std::string> seen;
  for (const THistoryChange& change : view.Changes()) {
    if (change.When < from) continue;
    for (const THistoryRow& entry : change.Rows) {
      if (!entry.Custom() && !seen.insert(entry.UserProp).second) continue;
      TRow row;
      row.Entry = entry;
      TObject* item = item_;
      const TPropInfo* prop = FindProp(item, entry.Prop);
      TLogValue current;
      if (prop != nullptr && !entry.Custom()) {
        switch (entry.Kind) {
          case lptInteger:
            if (IsOrdKind(prop->Kind)) current.SetInteger(static_cast<int32_t>(GetOrdProp(item, prop)));
            break;
          case lptString:
            if (prop->Kind == tkString || prop->Kind == tkLString || prop->Kind == tkWString)
              current.FValue = GetStrProp(item, prop);
            break;
          case lptComp:
            if (prop->Kind == tkInt64) current.SetInt64(GetInt64Prop(item, prop));
            break;
          case lptBlob: {
            TObject* held = prop->Kind == tkClass ? GetObjectProp(item, prop) : nullptr;
            if (auto* set = ObjectAs<TLongSet>(held))
              current.FValue = set->GetAsString();
            else if (auto* lines = ObjectAs<TStrings>(held))
              current.FValue = lines->Text();
            else
              current.FValue = "<BLOB>";
            break;
          }
          default:
            break;
        }
      }
      row.Current = current.FValue;
      row.StateImage = entry.Custom()                                                       ? "PRP_EXTRAINFO"
                       : entry.Kind == lptComp || entry.Kind == lptParent || entry.Kind > 4 ? "PRP_NSUPPORT"
                                                                                            : "PRP_REFRESH";
      rows_.push_back(std::move(row));
    }
  }
}

std::string THistoryRollbackModel::PropertyName(int row) const {
  const THistoryRow& e = rows_[size_t(row)].Entry;
  if (e.Kind == lptParent) return Translate("Parent");
  return HistoryPropertyCaption(item_, e.UserProp);
}

std::string THistoryRollbackModel::CurrentValue(int row) const {
  const TRow& r = rows_[size_t(row)];
  if (r.Entry.Custom()) return {};
  TLogValue v;
  v.FValue = r.Current;
  return HistoryValueText(item_, r.Entry.Prop, v);
}

std::string THistoryRollbackModel::NewValue(int row) const {
  const TRow& r = rows_[size_t(row)];
  if (r.Entry.Custom()) return r.Entry.Value1;
  TLogValue v;
  v.FValue = r.Entry.Value1;
  return HistoryValueText(item_, r.Entry.Prop, v);
}

void THistoryRollbackModel::SetChecked(int row, bool on) {
  if (rows_[size_t(row)].Editable()) rows_[size_t(row)].Checked = on;
}

// --- dialogs

namespace {

QTreeWidget* MakeGrid(const QStringList& columns, QWidget* parent) {
  auto* grid = new QTreeWidget(parent);
  grid->setRootIsDecorated(false);
  grid->setColumnCount(columns.size());
  grid->setHeaderLabels(columns);
  grid->header()->setStretchLastSection(true);
  return grid;
}

// Every column but the last as wide as its widest text: no date or name is cut.
void FitColumns(QTreeWidget* grid) {
  for (int column = 0; column + 1 < grid->columnCount(); ++column) grid->resizeColumnToContents(column);
}

// The pictures of the rollback preview's state images: a value that can be
// restored, one that cannot, an extra-information row.
QIcon StateIcon(const std::string& name) {
  QStyle* style = QApplication::style();
  if (name == "PRP_REFRESH") return style->standardIcon(QStyle::SP_BrowserReload);
  if (name == "PRP_NSUPPORT") return style->standardIcon(QStyle::SP_DialogCancelButton);
  if (name == "PRP_EXTRAINFO") return style->standardIcon(QStyle::SP_MessageBoxInformation);
  return {};
}

}  // namespace

TfmHistory::TfmHistory(TUserDialogs& dialogs, QWidget* parent) : TvqUnicodeForm(parent), dialogs_(dialogs) {
  setObjectName("TfmHistory");
  SetCaption(Translate("History Viewer"));
  auto* layout = new QVBoxLayout(this);
  auto* split = new QSplitter(Qt::Vertical, this);
  changes_ =
      MakeGrid({Q(Translate("User")), Q(Translate("Time")), Q(Translate("Type")), Q(Translate("Parent"))}, split);
  options_ = MakeGrid({Q(Translate("Property")), Q(Translate("Old Value")), Q(Translate("New Value"))}, split);
  layout->addWidget(split);
  auto* buttons = new QHBoxLayout();
  rollBack_ = new QPushButton(Q(Translate("RollBack...")), this);
  auto* close = new QPushButton(Q(Translate("Close")), this);
  buttons->addWidget(rollBack_);
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(changes_, &QTreeWidget::currentItemChanged, this, [this] { ShowOptions(); });
  connect(rollBack_, &QPushButton::clicked, this, [this] {
    if (FocusedChange() >= 0) ShowHistoryRollback(dialogs_, model_, FocusedChange());
  });
  resize(640, 480);
}

void TfmHistory::Reload() {
  SetCaption(model_.Caption());
  changes_->clear();
  for (int i = 0; i < static_cast<int>(model_.Changes().size()); ++i)
    changes_->addTopLevelItem(
        new QTreeWidgetItem(QStringList{Q(model_.User(i)), Q(model_.Time(i)), Q(model_.Type(i)), Q(model_.Parent(i))}));
  FitColumns(changes_);
  FocusChange(model_.Changes().empty() ? -1 : 0);
}

int TfmHistory::FocusedChange() const {
  QTreeWidgetItem* current = changes_->currentItem();
  return current ? changes_->indexOfTopLevelItem(current) : -1;
}

void TfmHistory::FocusChange(int change) {
  changes_->setCurrentItem(change >= 0 ? changes_->topLevelItem(change) : nullptr);
  ShowOptions();
}

void TfmHistory::ShowOptions() {
  options_->clear();
  const int change = FocusedChange();
  rollBack_->setEnabled(change >= 0);
  if (change < 0) return;
  for (int row = 0; row < model_.RowCount(change); ++row)
    options_->addTopLevelItem(new QTreeWidgetItem(QStringList{
        Q(model_.Property(change, row)), Q(model_.OldValue(change, row)), Q(model_.NewValue(change, row))}));
  FitColumns(options_);
}

TfmHistoryRB::TfmHistoryRB(QWidget* parent) : TvqUnicodeForm(parent) {
  setObjectName("TfmHistoryRB");
  SetCaption(Translate("History Rollback"));
  auto* layout = new QVBoxLayout(this);
  props_ =
      MakeGrid({"", "", Q(Translate("Property Name")), Q(Translate("Current Value")), Q(Translate("New Value"))}, this);
  layout->addWidget(props_);
  auto* buttons = new QHBoxLayout();
  auto* close = new QPushButton(Q(Translate("Close")), this);
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Only the check column is editable, and only for rows that are not extra information.
  connect(props_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    const int row = props_->indexOfTopLevelItem(item);
    if (column != 1 || row < 0) return;
    model_.SetChecked(row, item->checkState(1) == Qt::Checked);
    const Qt::CheckState shown = model_.Rows()[size_t(row)].Checked ? Qt::Checked : Qt::Unchecked;
    if (item->checkState(1) != shown) item->setCheckState(1, shown);
  });
  resize(640, 360);
}

void TfmHistoryRB::Reload() {
  QSignalBlocker block(props_);
  props_->clear();
  for (int i = 0; i < static_cast<int>(model_.Rows().size()); ++i) {
    const auto& r = model_.Rows()[size_t(i)];
    auto* item = new QTreeWidgetItem(
        QStringList{"", "", Q(model_.PropertyName(i)), Q(model_.CurrentValue(i)), Q(model_.NewValue(i))});
    item->setIcon(0, StateIcon(r.StateImage));
    item->setCheckState(1, r.Checked ? Qt::Checked : Qt::Unchecked);
    if (!r.Editable()) item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    props_->addTopLevelItem(item);
  }
  FitColumns(props_);
}

void RunHistoryViewer(TfmHistory& form) {
  form.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  form.exec();
}

void RunHistoryRollback(TfmHistoryRB& form) { form.exec(); }

void FetchItemHistory(TReferentItem* item, TItemHistory& history) {
  TReferentCollection* c = item->GetCollection();
  const std::string server = item->GetSynchronizer() ? item->GetSynchronizer()->GetServerName() : std::string();
  TRPCResults results;
  if (!RPCExecVarRec(server, kRefGetItemHistory, {TVarRec(c->GetRefID() & 0xFFFF), TVarRec(item->GetIdent())}, results,
                     kHistoryTimeout))
    throw EBaseReferentException(
        Format("%s failed for %s %d: %s",
               {kRefGetItemHistory, c->GetNameText(), item->GetIdent(), ErrorKernel().ErrorInfo().LastMessage}));
  if (results.empty() || !NetStringToObject(history, RPCArgToStr(results[0])))
    throw EBaseReferentException(
        Format("%s: the answer for %s %d can not be read", {kRefGetItemHistory, c->GetNameText(), item->GetIdent()}));
}

bool ShowItemHistory(TUserDialogs& dialogs, TObject* object) {
  auto* item = ObjectAs<TReferentItem>(object);
  if (item == nullptr || item->GetCollection() == nullptr) return false;
  TItemHistory history;
  FetchItemHistory(item, history);
  if (history.GetCount() == 0) {
    InformationBoxHook(Format(Translate("There is no history entries for the %s '%s'."),
                              {Translate(item->GetClassCaption()), item->GetName()}));
    return false;
  }
  TfmHistory form(dialogs);
  form.Model().SetItem(item);
  form.Model().SetHistory(history);
  form.Reload();
  dialogs.RunModal(&RunHistoryViewer, form);
  return true;
}

void ShowHistoryRollback(TUserDialogs& dialogs, const THistoryViewModel& view, int chosen) {
  TfmHistoryRB form;
  form.Model().Prepare(view, chosen);
  form.Reload();
  dialogs.RunModal(&RunHistoryRollback, form);
}

namespace {
bool itemHistoryOffered = false;
}  // namespace

void InstallItemHistory(bool offered) { itemHistoryOffered = offered; }

bool ItemHistoryOffered() { return itemHistoryOffered; }

}  // namespace vq
