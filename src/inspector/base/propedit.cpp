#include "inspector/base/propedit.h"

#include <algorithm>
#include <set>

#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "inspector/base/inspectordata.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/intf.h"
#include "rtl/object.h"
#include "rtl/variant.h"
#include "ui/dialogs.h"

namespace vq {

// The classes of the class-property and other-item editors (stdeditors.cpp).
TvqPropertyEditorClass ClassEditorClass();
TvqPropertyEditorClass OtherItemEditorClass();

namespace {
constexpr int kMaxEntryIndex = 65536;

// The dialogs of an editor no host has handed any: nobody attends it.
TUserDialogs& UnattendedEditorDialogs() {
  static TUnattendedDialogs dialogs;
  return dialogs;
}
}  // namespace

void RaisePropertyUnchanged() { throw EPropertyUnchanged(false); }

void CallGetValuesProc(const TEditInfo& info, const std::string& text, TObject* object) {
  if (info.AddValue) info.AddValue(text, object);
}

int TvqComponentList::Add(TObject* object) {
  items_.push_back(object);
  return GetCount() - 1;
}

bool TvqComponentList::Find(const TObject* object, int& index) const {
  auto it = std::find(items_.begin(), items_.end(), object);
  index = it == items_.end() ? -1 : int(it - items_.begin());
  return index >= 0;
}

bool TvqComponentList::AllOfOneClass() const {
  if (items_.size() < 2) return true;
  if (!items_[0]) return false;
  const TClass first = items_[0]->ClassType();
  return std::all_of(items_.begin(), items_.end(), [&](TObject* o) { return o && o->ClassType() == first; });
}

int ClassDistance(TvqPropertyEditorClass cls, TvqPropertyEditorClass ancestor) {
  int steps = 0;
  for (auto c = cls; c; c = c->Parent, ++steps)
    if (c == ancestor) return steps;
  return -1;
}

// ---------------------------------------------------------------------------

TvqPropertyEditorClass TvqPropertyEditor::StaticEditorClass() {
  static const TvqEditorClassRec rec{"TvqPropertyEditor", nullptr, [](TObject* o, int c, TvqPropertyEditor* p) {
                                       return new TvqPropertyEditor(o, c, p);
                                     }};
  return &rec;
}

TvqPropertyEditor::TvqPropertyEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : Owner(owner), Parent(parent), dialogs_(parent ? parent->dialogs_ : &UnattendedEditorDialogs()) {
  if (Parent) Parent->children_.push_back(this);
  TvqPropertyEditor::SetPropCount(count);
}

TvqPropertyEditor::~TvqPropertyEditor() {
  if (Parent) {
    Parent->ChildNotify(cnChildDestroyed, this, false, paDestroying);
    std::erase(Parent->children_, this);
  }
  // Sub-editors belong to whoever asked for them and may outlive this one
  // (the inspector rebuilds its rows when the data changes): they lose
  // their parent instead of keeping a dangling one.
  for (TvqPropertyEditor* child : children_) child->Parent = nullptr;
  for (IInterface* intf : interfaces_)
    if (intf) intf->_Release();
}

void TvqPropertyEditor::SetDialogs(TUserDialogs& dialogs) {
  dialogs_ = &dialogs;
  for (TvqPropertyEditor* child : children_) child->SetDialogs(dialogs);
}

void TvqPropertyEditor::SetPropCount(int count) {
  if (count < 0 || count > kMaxEntryIndex + 1) throw ERangeError("Range check error");
  const size_t wanted = count == 0 ? 1 : size_t(count);
  if (entries_.size() != wanted) entries_.resize(wanted);
  if (count == 0) entries_[0].Instance = nullptr;
  for (size_t i = size_t(count); i < interfaces_.size(); ++i)
    if (interfaces_[i]) interfaces_[i]->_Release();
  interfaces_.resize(size_t(count), nullptr);
  PropCount = count;
  InvalidateValueList();
}

void TvqPropertyEditor::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  if (index < 0 || index >= PropCount) throw ERangeError("Range check error");
  entries_[size_t(index)] = {instance, propInfo};
  if (IInterface* old = std::exchange(interfaces_[size_t(index)], nullptr)) old->_Release();
  // A reference-counted instance stays alive while it is bound.
  void* intf = nullptr;
  if (instance && instance->GetInterface(IInterface::IID, &intf) && intf) {
    auto* counted = static_cast<IInterface*>(intf);
    const std::int32_t count = counted->_AddRef();
    counted->_Release();
    if (count > 0)
      interfaces_[size_t(index)] = counted;
    else
      counted->_Release();
  }
  InvalidateValueList();
}

TObject* TvqPropertyEditor::GetComponent(int index) const {
  if (index < 0 || index > kMaxEntryIndex || size_t(index) >= entries_.size()) throw ERangeError("Range check error");
  return entries_[size_t(index)].Instance;
}

int TvqPropertyEditor::Depth() const {
  int depth = 0;
  for (auto* p = Parent; p; p = p->Parent) ++depth;
  return depth;
}

void TvqPropertyEditor::GetValueText(std::string& text) { text = Translate("(Unknown)"); }

void TvqPropertyEditor::ButtonClick(TEditInfo& info) { Edit(info.ReadOnly); }

bool TvqPropertyEditor::HasAttribute(int attribute) { return attribute == paMultiSelect || attribute == paRevertable; }

bool TvqPropertyEditor::AllowEmptyValue() { return PropCount == 0 || AllowEmptyValueHook(this); }

bool TvqPropertyEditor::AllowRowMove() { return PropCount != 0 && AllowRowMoveHook(this); }

bool TvqPropertyEditor::IsOtherItemChild() {
  return Parent && EditorInheritsFrom(Parent->EditorClass(), OtherItemEditorClass());
}

bool TvqPropertyEditor::GetAttribute(int attribute) {
  if (attribute == paVolatileSubProps) return HasVolatileSubProperties();
  bool answer = false;
  if (PropCount != 0) {
    answer = HasAttribute(attribute);
    if (!answer) {
      if (attribute == paNotMovable)
        answer = !AllowRowMove();
      else if (attribute == paValueMissing)
        answer = !AllowEmptyValue();
      else if (attribute == paOtherItemChild)
        answer = IsOtherItemChild();
    }
  }
  if (Parent) answer = Parent->ChildNotify(cnAttributeQuery, this, answer, attribute);
  return answer;
}

void TvqPropertyEditor::GetName(std::string& name) {
  const TPropInfo* p = entries_[0].PropInfo;
  name = p ? p->Name : std::string();
}

const TTypeInfo* TvqPropertyEditor::GetPropType() {
  const TPropInfo* p = entries_[0].PropInfo;
  return p ? p->PropType : nullptr;
}

TTypeKind TvqPropertyEditor::GetPropKind() {
  const TTypeInfo* t = GetPropType();
  return t ? t->Kind : tkUnknown;
}

void TvqPropertyEditor::GetCurrentEntry(const TvqGetValueProc& proc) { proc(Value(), nullptr); }

bool TvqPropertyEditor::IsDefaultValue() {
  if (PropCount == 0) return true;
  if (!AllEqual()) return false;
  const TEntry& e = entries_[0];
  if (!e.Instance || !e.PropInfo) return true;
  if (!IsStoredProp(e.Instance, e.PropInfo)) return true;
  return IsDefaultPropValue(e.Instance, e.PropInfo);
}

bool TvqPropertyEditor::IsValueEmpty() { return Value().empty(); }

void TvqPropertyEditor::GetVarValue(Variant& value) { value = Variant(Value()); }

void TvqPropertyEditor::SetVarValue(const Variant& value) { SetValue(value.AsString()); }

void TvqPropertyEditor::GetValues(const TvqGetValueProc& proc) {
  if (flags_ & 1) {
    valueList_.clear();
    TEditInfo info;
    info.AddValue = [this](const std::string& text, TObject* object) { valueList_.emplace_back(text, object); };
    FillValueList(info);
    flags_ &= ~1;
  }
  for (const auto& [text, object] : valueList_) proc(text, object);
}

void TvqPropertyEditor::Edit(bool /*readOnly*/) {
  if (!CanCycleValues()) RaisePropertyUnchanged();
  std::vector<std::string> values;
  GetValues([&](const std::string& text, TObject*) { values.push_back(text); });
  if (GetAttribute(paSortList))
    std::stable_sort(values.begin(), values.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  if (values.empty()) return;
  const std::string current = Value();
  size_t next = 0;
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] == current) {
      next = (i + 1) % values.size();
      break;
    }
  SetValue(values[next]);
}

void TvqPropertyEditor::SetValue(const std::string& value) {
  ShowPropertyMessages(true);
  internalSetValue(value);
  ShowPropertyMessages(false);
}

void TvqPropertyEditor::ShowPropertyMessages(bool before) {
  TPropertyParameters params;
  std::set<TClass> handled;
  const std::string name = Name();
  for (int i = 0; i < PropCount; ++i) {
    TObject* instance = entries_[size_t(i)].Instance;
    if (!instance || !handled.insert(instance->ClassType()).second) continue;
    InspectorData().PropertyParameters(name, instance, params);
    if (params.Message.empty()) continue;
    const std::string text = Format(Translate(params.Message), {params.ItemText, params.MessageArg});
    if ((params.Flags & ppfConfirm) && before) {
      if (!Dialogs().AskYesNo(text)) RaisePropertyUnchanged();
    } else if (!(params.Flags & ppfConfirm) && !before) {
      Dialogs().ShowMessage(TMessageKind::Warning, text);
    }
  }
}

std::int64_t TvqPropertyEditor::GetOrdValueAt(int index) const {
  const TEntry& e = Entry(index);
  return GetOrdProp(e.Instance, e.PropInfo);
}
std::int64_t TvqPropertyEditor::GetInt64ValueAt(int index) const {
  const TEntry& e = Entry(index);
  return GetInt64Prop(e.Instance, e.PropInfo);
}
double TvqPropertyEditor::GetFloatValueAt(int index) const {
  const TEntry& e = Entry(index);
  return GetFloatProp(e.Instance, e.PropInfo);
}
std::string TvqPropertyEditor::GetStrValueAt(int index) const {
  const TEntry& e = Entry(index);
  return GetStrProp(e.Instance, e.PropInfo);
}
void TvqPropertyEditor::SetOrdValue(std::int64_t value) {
  for (int i = 0; i < PropCount; ++i) SetOrdProp(entries_[size_t(i)].Instance, entries_[size_t(i)].PropInfo, value);
}
void TvqPropertyEditor::SetInt64Value(std::int64_t value) {
  for (int i = 0; i < PropCount; ++i) SetInt64Prop(entries_[size_t(i)].Instance, entries_[size_t(i)].PropInfo, value);
}
void TvqPropertyEditor::SetFloatValue(double value) {
  for (int i = 0; i < PropCount; ++i) SetFloatProp(entries_[size_t(i)].Instance, entries_[size_t(i)].PropInfo, value);
}
void TvqPropertyEditor::SetStrValue(const std::string& value) {
  for (int i = 0; i < PropCount; ++i) SetStrProp(entries_[size_t(i)].Instance, entries_[size_t(i)].PropInfo, value);
}

void TvqPropertyEditor::fillEditItemsList(std::vector<TObject*>& list, TClass expected) {
  for (int i = 0; i < PropCount; ++i) {
    TObject* instance = entries_[size_t(i)].Instance;
    if (expected) {
      if (!instance)
        AssertFailed(
            Format("TvqPropertyEditor.fillEditItemsList: null item received (editor: %s)", {EditorClassName()}),
            __FILE__, __LINE__);
      if (!instance->InheritsFrom(expected))
        AssertFailed(Format("TvqPropertyEditor.fillEditItemsList: unexpected item type (editor: %s, itemType: %s, "
                            "waitingClass: %s)",
                            {EditorClassName(), instance->ClassName(), expected->ClassName()}),
                     __FILE__, __LINE__);
    }
    list.push_back(instance);
  }
}

// ---------------------------------------------------------------------------

namespace {
// The infos whose lists join an info's own: the global info, the info of the
// whole collection and the conditional infos of the collection whose
// condition holds, in collection order.
std::vector<TClassInfoItem*> RelatedClassInfos(TClassInfoItem* info) {
  std::vector<TClassInfoItem*> related;
  const int32_t refNo = info->GetRefNo();
  TReferentCollection* infos = GetCollectionByRefNo(kClassInfosRefNo, false, false);
  if (!infos || refNo == 0) return related;
  for (int32_t i = 0; i < infos->GetCount(); ++i) {
    auto* other = ObjectAs<TClassInfoItem>(infos->Item(i));
    if (!other || other == info) continue;
    bool take = other->GetIdent() == kGlobalClassInfo;
    if (!take && (other->GetRefNo() == refNo || other->GetRefNo() == 0))
      take = (other->GetIdent() == refNo * 256 || other->FConditionParameter != 0) &&
             ClassInfoConditionHolds(other->FConditionParameter);
    if (take) related.push_back(other);
  }
  return related;
}
}  // namespace

void GetClassInfoPropertyParameters(const std::string& propName, TObject* object, TPropertyParameters& params) {
  auto* item = ObjectAs<TReferentItem>(object);
  if (!item) return;
  params.ItemText += item->GetItemName();
  TClassInfoItem* info = FindClassInfo(object);
  if (!info) return;
  const std::string upperName = UpperCase(propName);
  auto names = [](const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      out.push_back(UpperCase(Trim(std::string_view(list).substr(start, comma - start))));
      start = comma + 1;
    }
    return out;
  };
  std::vector<TClassInfoItem*> infos = RelatedClassInfos(info);
  infos.push_back(info);
  for (TClassInfoItem* ci : infos) {
    TItemPropertyRestrictions* restricts = ci ? ci->GetPropRestricts() : nullptr;
    if (!restricts) continue;
    for (int32_t i = 0; i < restricts->GetCount(); ++i) {
      auto* r = ObjectAs<TItemPropertyRestriction>(static_cast<TObject*>(restricts->GetItem(i)));
      if (!r) continue;
      if (r->FItemIdent != 0 && r->FItemIdent != item->GetIdent()) continue;
      const auto list = names(r->FPropertyName);
      if (std::find(list.begin(), list.end(), upperName) == list.end()) continue;
      if (r->FUsageFlags.Contains(prfUseMinValue)) {
        params.MinValue = r->FMinPropValue;
        params.Flags |= ppfMinValue;
      }
      if (r->FUsageFlags.Contains(prfUseMaxValue)) {
        params.MaxValue = r->FMaxPropValue;
        params.Flags |= ppfMaxValue;
      }
      if (r->FPropsWarning.empty()) continue;
      if (params.Message.empty())
        params.Message = r->FPropsWarning;
      else
        params.Message = Format("Class '%s' has multiple property '%s' warnings", {object->ClassName(), propName});
      if (r->FUsageFlags.Contains(prfQuestionMsg)) params.Flags |= ppfConfirm;
      break;
    }
  }
}

// ---------------------------------------------------------------------------

namespace {
std::vector<TvqPropertyEditor*>& ReleaseQueue() {
  static std::vector<TvqPropertyEditor*> queue;
  return queue;
}
}  // namespace

void QueueEditorRelease(TvqPropertyEditor* editor) {
  if (editor) ReleaseQueue().push_back(editor);
}

void ReleaseQueuedEditors() {
  std::vector<std::pair<int, TvqPropertyEditor*>> queue;
  for (TvqPropertyEditor* e : std::exchange(ReleaseQueue(), {})) queue.emplace_back(e->Depth(), e);
  std::stable_sort(queue.begin(), queue.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [depth, editor] : queue) delete editor;
}

TObject* ResolveSubObject(TvqPropertyEditor* editor, TObject* object) {
  TvqPropertyEditor* parent = editor->Parent;
  if (parent && EditorInheritsFrom(parent->EditorClass(), ClassEditorClass())) {
    TObject* resolved = ResolveSubObject(parent, object);
    const TPropInfo* prop = parent->GetPropInfo();
    return resolved && prop ? GetObjectProp(resolved, prop) : nullptr;
  }
  return object;
}

void SetPropertyEditorObjects(TvqPropertyEditor* editor, const std::vector<TObject*>& objects) {
  if (!editor || editor->GetAttribute(paOtherItemChild)) return;
  const TPropInfo* prop = editor->GetPropInfo();
  editor->SetPropCount(int(objects.size()));
  for (size_t i = 0; i < objects.size(); ++i) editor->SetPropEntry(int(i), ResolveSubObject(editor, objects[i]), prop);
}

void SetPropertyEditorComponents(TvqPropertyEditor* editor, const TvqComponentList& list) {
  SetPropertyEditorObjects(editor, list.Items());
}

void DetachPropertyEditor(TvqPropertyEditor* editor) {
  if (editor) editor->SetPropCount(0);
}

}  // namespace vq
