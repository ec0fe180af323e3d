#include "refedit/window/refeditreg.h"

#include <QGuiApplication>

#include <algorithm>

#include "kernel/programcontext.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

uint32_t KeyboardShiftState() {
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  return (held & Qt::ShiftModifier ? 1u : 0u) | (held & Qt::AltModifier ? 2u : 0u) |
         (held & Qt::ControlModifier ? 4u : 0u);
}

namespace {

struct TFormRegistration {
  TClass ItemClass;
  TRefEditFormClass FormClass;
  uint8_t Mask;
};

std::vector<TFormRegistration>& Forms() {
  static std::vector<TFormRegistration> forms;
  return forms;
}

// Never destroyed: an action that is a static object leaves it in its
// destructor, which may run after this function's statics are gone.
std::vector<TRefEditActionCommon*>& Actions() {
  static auto* actions = new std::vector<TRefEditActionCommon*>;
  return *actions;
}

TRefEditFormClass FindWithMode(TClass itemClass, uint8_t mode) {
  for (const TFormRegistration& r : Forms()) {
    if (r.ItemClass != itemClass) continue;
    // Only the first registration of a class counts.
    if ((mode & kRefEditModeAny) != 0 || (r.Mask & mode) == mode) return r.FormClass;
    return nullptr;
  }
  return nullptr;
}

}  // namespace

void RegisterEditorForm(TClass itemClass, TRefEditFormClass formClass, uint8_t modeMask) {
  Forms().push_back({itemClass, formClass, uint8_t(modeMask & kRefEditModeAll)});
}

TRefEditFormClass FindRefEditFormClass(TClass itemClass, uint8_t mode) {
  if (TRefEditFormClass found = FindWithMode(itemClass, mode)) return found;
  return FindWithMode(itemClass, uint8_t(mode | kRefEditModeAny));
}

void ClearEditorForms() { Forms().clear(); }

TUserDialogs& TRefEditActionInfo::UserDialogs() const {
  static TUnattendedDialogs nobody;
  return Dialogs != nullptr ? *Dialogs : nobody;
}

// An action that goes leaves the list, so the list never holds a freed action
// (the program's live to its end; a window's or a test's may not).
TRefEditActionCommon::~TRefEditActionCommon() {
  if (index_ < 0) return;
  std::vector<TRefEditActionCommon*>& list = Actions();
  list.erase(list.begin() + index_);
  for (size_t i = static_cast<size_t>(index_); i < list.size(); ++i) list[i]->index_ = static_cast<int32_t>(i);
}

void TRefEditActionCommon::Register() {
  std::vector<TRefEditActionCommon*>& list = Actions();
  if (std::find(list.begin(), list.end(), this) != list.end())
    AssertFailed("RefEditAction already registered", "RefEditActionCommon", 99);
  index_ = static_cast<int32_t>(list.size());
  list.push_back(this);
}

bool TRefEditActionCommon::SupportsClass(TClass cls, TClass* matched) const {
  if (matched) *matched = nullptr;
  if (cls == nullptr) return false;
  for (TClass candidate : GetItemClasses()) {
    if (candidate != nullptr && cls->InheritsFrom(candidate)) {
      if (matched) *matched = candidate;
      return true;
    }
  }
  return false;
}

void TRefEditActionCommon::AddSubAction(TRefEditActionCommon* action) {
  if (!subActions_) subActions_ = std::make_unique<std::vector<TRefEditActionCommon*>>();
  subActions_->push_back(action);
}

int32_t TRefEditActionCommon::SubActionCount() {
  if (subActions_ && SubActionsStale()) subActions_.reset();
  if (!subActions_) BuildSubActions();
  return subActions_ ? static_cast<int32_t>(subActions_->size()) : 0;
}

TRefEditActionCommon* TRefEditActionCommon::SubAction(int32_t index) {
  if (index < 0 || index >= SubActionCount()) return nullptr;
  return (*subActions_)[static_cast<size_t>(index)];
}

bool TRefEditActionCommon::IsSingleSubActionProxy() {
  return (Flags() & (afSubMenu | afProxy)) == (afSubMenu | afProxy) && SubActionCount() == 1;
}

uint8_t TRefEditActionCommon::EffectiveFlags() {
  return IsSingleSubActionProxy() ? uint8_t(Flags() & ~afSubMenu) : Flags();
}

TRefEditActionCommon* TRefEditActionCommon::FindSubAction(const TRefEditActionInfo& info) {
  if (info.Tag < 0x10000 || SubActionCount() == 0) return nullptr;
  return SubAction((info.Tag >> 16) - 1);
}

void TRefEditActionCommon::RunUpdate(TRefEditActionInfo& info) {
  if (!info.Visible) return;
  const uint8_t flags = EffectiveFlags();
  if (info.Area == 1)
    info.Visible = (flags & (afGroups | afEither)) != 0;
  else if (info.Area == 2)
    info.Visible = (flags & (afItems | afEither)) != 0;
  if (!info.Visible) return;
  info.Shift = KeyboardShiftState();
  if (TRefEditActionCommon* sub = FindSubAction(info))
    sub->RunUpdate(info);
  else
    UpdateInfo(info);
}

void TRefEditActionCommon::RunExecute(TRefEditActionInfo& info) {
  info.Shift = KeyboardShiftState();
  TRefEditActionCommon* target = IsSingleSubActionProxy() ? SubAction(0) : FindSubAction(info);
  if (target) {
    target->RunExecute(info);
    return;
  }
  // An action with sub-actions only opens its submenu.
  if (SubActionCount() == 0) Execute(info);
}

const std::vector<TRefEditActionCommon*>& GetRefEditActions() { return Actions(); }

TRefEditActionCommon* RefEditActionAt(int32_t index) {
  const std::vector<TRefEditActionCommon*>& list = Actions();
  return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

void ClearRefEditActions() {
  for (TRefEditActionCommon* action : Actions()) action->index_ = -1;
  Actions().clear();
}

}  // namespace vq
