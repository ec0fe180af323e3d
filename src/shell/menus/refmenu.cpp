#include "shell/menus/refmenu.h"

namespace vq {
namespace {

// Items whose availability follows a Boolean system parameter.
struct TParamItem {
  const char* Name;
  int32_t Parameter;
};
constexpr TParamItem kParamItems[] = {
    {"bbDrawersUs", 112},          {"bbPositions", 10},     {"bbTariffs", 159},
    {"bbTarifficationTypes", 159}, {"bbConsummators", 249}, {"bbBonuses", 248},
};

}  // namespace

TRefMenuModel::TRefMenuModel() {
  for (const TRefMenuEntry& e : RefMenuEntries()) {
    if (e.Kind == TRefMenuKind::Separator || states_.count(e.Name)) continue;
    TRefMenuItemState state;
    state.Visible = (e.Flags & (rmNeverShown | rmHiddenAtCreation)) == 0;
    states_.emplace(e.Name, state);
  }
}

const TRefMenuEntry* TRefMenuModel::Find(std::string_view name) {
  for (const TRefMenuEntry& e : RefMenuEntries())
    if (e.Kind != TRefMenuKind::Separator && name == e.Name) return &e;
  return nullptr;
}

const TRefMenuItemState* TRefMenuModel::State(std::string_view name) const {
  const auto it = states_.find(name);
  return it == states_.end() ? nullptr : &it->second;
}

TRefMenuItemState* TRefMenuModel::State(std::string_view name) {
  const auto it = states_.find(name);
  return it == states_.end() ? nullptr : &it->second;
}

void TRefMenuModel::ApplyRights(const TRefMenuInputs& in) {
  for (const TRefMenuEntry& e : RefMenuEntries()) {
    if (e.Kind == TRefMenuKind::Separator || e.Tag() == 0) continue;
    // A refused item is hidden only under HideDisabled; otherwise it keeps
    // its visibility (an item hidden in the form stays hidden).
    TRefMenuItemState& s = states_[e.Name];
    s.Enabled = in.TagAllowed(e.Tag());
    if (s.Enabled)
      s.Visible = true;
    else if (in.HideDisabled)
      s.Visible = false;
  }
}

void TRefMenuModel::SetItemAvailable(std::string_view name, bool available, bool forceHide, bool hideDisabled) {
  TRefMenuItemState* s = State(name);
  if (s == nullptr || !s->Visible) return;
  s->Enabled = available;
  s->Visible = available || !(forceHide || hideDisabled);
}

void TRefMenuModel::UpdateMenuState(const TRefMenuInputs& in) {
  ApplyRights(in);
  for (const char* name : {"bsiDebug", "bbLocalRests"}) states_[name].Visible = in.Debug;
  // A parameter switches an item on only for a user whose rights already
  // allow it: the parameter must not open what the rights pass closed.
  for (const TParamItem& p : kParamItems) {
    const TRefMenuEntry* e = Find(p.Name);
    const bool rights = e->Tag() == 0 || in.TagAllowed(e->Tag());
    SetItemAvailable(p.Name, rights && in.ParameterOn(p.Parameter), false, in.HideDisabled);
  }
  SetItemAvailable("bsSync", in.SyncAllowed, true, in.HideDisabled);
  SetItemAvailable("bbCommonShifts", in.HasPrivilege(78) || in.HasPrivilege(85), true, in.HideDisabled);
  SetItemAvailable("bbDosingDevices", in.DosingDevicesInUse && in.TagAllowed(Find("bbDosingDevices")->Tag()), true,
                   in.HideDisabled);
  SetItemAvailable("bsReports", in.HasPrivilege(96), true, in.HideDisabled);
  if (in.DisablePlugins) states_["bsPlugins"].Visible = false;
  const bool onReferenceServer = in.ConnectedServerIdent == 1;
  states_["bbSyncRefsRequests"].Visible = !onReferenceServer;
  if (!onReferenceServer && in.ConnectedServerIdent != 0) {
    for (const char* name : {"bbDataBackup", "bbDataRestore"}) states_[name] = {false, false};
  }
  for (const TRefMenuEntry& e : RefMenuEntries()) {
    if (e.Kind != TRefMenuKind::Button || e.Target[0] == '\0') continue;
    if (!in.TargetAvailable(e)) states_[e.Name].Enabled = false;
  }
}

}  // namespace vq
