#include "refedit/commands/itemactions.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/model/namedclassifier.h"
#include "domain/staff/access.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propaliases.h"
#include "kernel/programcontext.h"
#include "refedit/views/itemstate.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/editorhooks.h"

namespace vq {

namespace {

tErrorDescr eStatusReadOnly{
    .Code = 4124, .Raise = 1, .NoLastError = 1, .Format = "Can not edit property '%s': property '%s' is read-only"};
tErrorDescr eStatusGroupReadOnly{.Code = 4125,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format = "Can not edit property '%s': property group '%s' is read-only"};

std::vector<TReferentItem*> AreaSelection(TfmRefEdit& window, TvqArea area) {
  const std::vector<TReferentItem*>& source =
      area == TvqArea::Groups ? window.SelectedGroups() : window.Rows().Selected();
  std::vector<TReferentItem*> out;
  for (TReferentItem* item : source)
    if (item != nullptr) out.push_back(item);
  return out;
}

std::string ActionCommandName(TRefEditActionCommon& action) {
  char index[16];
  std::snprintf(index, sizeof index, "%.8x", static_cast<unsigned>(action.Index()));
  return "a" + std::string(action.ActionClassName()) + "at" + index;
}

}  // namespace

void DefaultShowHelp(const std::string& helpFile, int32_t context) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path page = program.parent_path() / "help" / (std::to_string(context) + ".html");
  if (!ec && std::filesystem::is_regular_file(page, ec)) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    return;
  }
  WriteToLog(3, "Help " + helpFile + ": no page for context " + std::to_string(context));
}

bool RefEditCommandGate(TfmRefEdit& window, std::string_view commandName) {
  if (commandName == "aUndo" || commandName == "aPaste" || commandName == "aEditPaste") return true;
  return window.CanExecuteActions();
}

// --- the item-actions submenu

TRefEditItemActions::TRefEditItemActions(TfmRefEdit& window) : window_(window) { info_.Owner = &window; }

TRefEditItemActions::~TRefEditItemActions() = default;

int TRefEditItemActions::ClassDepth(TClass cls) {
  if (cls == nullptr || !cls->InheritsFrom(TReferentItem::StaticClass())) return -1;
  int depth = 0;
  for (TClass c = cls; c != nullptr && c != TReferentItem::StaticClass(); c = c->ClassParent()) ++depth;
  return depth;
}

void TRefEditItemActions::Build() {
  if (built_) return;
  built_ = true;
  // The classes an action is sought for, in order; null stands for the window's form.
  std::vector<TClass> candidates{nullptr};
  if (TvqClassTree* tree = window_.Tree())
    for (TClass cls : tree->Rule().ItemClasses) candidates.push_back(cls);
  const auto addCollection = [&](TReferentCollection* collection) {
    if (collection != nullptr) candidates.push_back(collection->GetItemClass());
  };
  std::function<void(TReferentCollection*)> walk = [&](TReferentCollection* collection) {
    addCollection(collection);
    if (auto* classifier = dynamic_cast<TClassifier*>(collection)) {
      TLeafCollections& leaves = classifier->GetLeafCollections();
      for (int32_t i = 0; i < leaves.Count(); ++i) walk(leaves.GetCollection(i));
    }
  };
  walk(dynamic_cast<TReferentCollection*>(window_.Classifier()));
  for (const TvqTab& tab : window_.TabSet().List())
    if (tab.IsLinkTab())
      for (const TTabRefInfo& source : tab.RefInfos()) addCollection(source.Collection);

  struct TFound {
    TRefEditActionCommon* action;
    TClass cls;
    int depth;
  };
  std::vector<TFound> found;
  for (TRefEditActionCommon* action : GetRefEditActions()) {
    for (TClass cls : candidates) {
      TClass matched = nullptr;
      if (cls == nullptr ? action->SupportsForm(window_.FormClassName()) : action->SupportsClass(cls, &matched)) {
        found.push_back({action, matched, cls == nullptr ? -1 : ClassDepth(matched)});
        break;
      }
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) { return a.depth < b.depth; });

  TClass previous = nullptr;
  bool first = true;
  for (const TFound& f : found) {
    TRefEditActionCommon& action = *f.action;
    const std::string className(action.ActionClassName());
    TItemActionCommand command;
    command.Action = &action;
    command.Name = ActionCommandName(action);
    command.State.Caption = "c" + className;
    command.Flags = static_cast<uint8_t>(action.EffectiveFlags() | (first || f.cls != previous ? 0x08 : 0));
    command.Tag = action.Index();
    previous = f.cls;
    first = false;
    const std::string parent = "bi" + command.Name;
    commands_.push_back(command);
    if (!(action.EffectiveFlags() & TRefEditActionCommon::afSubMenu)) continue;
    for (int32_t i = 0; i < action.SubActionCount(); ++i) {
      TItemActionCommand sub;
      TRefEditActionCommon& subAction = *action.SubAction(i);
      sub.Action = &action;
      sub.Name = "a" + std::string(subAction.ActionClassName()) + std::to_string(i);
      sub.State.Caption = "c" + std::string(subAction.ActionClassName()) + std::to_string(i);
      sub.Parent = parent;
      sub.Flags = static_cast<uint8_t>(action.EffectiveFlags() & ~(0x04 | TRefEditActionCommon::afSubMenu));
      sub.Tag = action.Index() + ((i + 1) << 16);
      commands_.push_back(sub);
    }
  }
}

TItemActionCommand* TRefEditItemActions::Find(std::string_view name) {
  for (TItemActionCommand& command : commands_)
    if (command.Name == name) return &command;
  return nullptr;
}

TRefEditActionInfo& TRefEditItemActions::FillInfo(int32_t tag, TvqArea area) {
  info_.Tag = tag;
  info_.Dialogs = &window_.Dialogs();
  info_.Classifier = dynamic_cast<TClassifier*>(window_.Classifier());
  info_.Items = AreaSelection(window_, area);
  info_.Groups = window_.SelectedGroups();
  info_.Area = area == TvqArea::Groups ? 1 : area == TvqArea::Items ? 2 : 0;
  return info_;
}

void TRefEditItemActions::Update(TItemActionCommand& command, TvqArea area) {
  TRefEditActionInfo& info = FillInfo(command.Tag, area);
  TRefEditActionCommon* action = RefEditActionAt(command.Tag & 0xFFFF);
  if (action == nullptr) return;
  bool applies = action->SupportsForm(window_.FormClassName());
  if (!applies) {
    std::vector<TClass> classes;
    for (TReferentItem* item : info.Items)
      if (std::find(classes.begin(), classes.end(), item->ClassType()) == classes.end())
        classes.push_back(item->ClassType());
    applies = std::all_of(classes.begin(), classes.end(), [action](TClass cls) { return action->SupportsClass(cls); });
  }
  info.Enabled = info.Visible = applies;
  action->RunUpdate(info);
  command.State.Enabled = info.Enabled;
  command.State.Visible = info.Visible;
  command.State.Caption = info.Caption;
  command.State.Hint = info.Hint;
}

void TRefEditItemActions::Execute(TItemActionCommand& command, TvqArea area) {
  TRefEditActionInfo& info = FillInfo(command.Tag, area);
  if (TRefEditActionCommon* action = RefEditActionAt(command.Tag & 0xFFFF)) action->RunExecute(info);
}

TCommandState TRefEditItemActions::SubmenuState(TvqArea area) {
  const size_t count = AreaSelection(window_, area).size();
  TCommandState state;
  state.Caption = Format(Translate("Actions (%d items selected)"), {TVarRec(static_cast<int32_t>(count))});
  state.Hint = state.Caption;
  state.Visible = state.Enabled = true;
  return state;
}

// --- History

TCommandState HistoryState(TfmRefEdit& window, const std::vector<TReferentItem*>& selection) {
  TCommandState state;
  state.Caption = Translate("&History...");
  state.Hint = state.Caption;
  state.Visible = static_cast<bool>(window.CommandSet().HistoryOpener());
  state.Enabled = state.Visible && selection.size() == 1 && selection.front() != nullptr &&
                  !selection.front()->HasFlag(TReferentItem::rfNew);
  return state;
}

bool RunHistory(TfmRefEdit& window, const std::vector<TReferentItem*>& selection) {
  if (!HistoryState(window, selection).Enabled || !window.Session().Send(false)) return false;
  window.CommandSet().HistoryOpener()(window.Dialogs(), selection.front());
  return true;
}

// --- the default property

TCommandState TDefaultPropertyCommand::Update(TfmRefEdit& window) {
  const std::vector<TReferentItem*>& items = window.Rows().Selected();
  TReferentItem* item = items.size() == 1 ? items.front() : nullptr;
  if (item == nullptr) {
    class_ = nullptr;
    property_.clear();
    state_ = TCommandState{};
    return state_;
  }
  if (item->ClassType() != class_) {
    class_ = item->ClassType();
    property_ = DefaultPropertyHook(item);
    state_.Visible = !property_.empty();
    if (state_.Visible) {
      std::string caption;
      GetPropertyAliasCaption(item, property_, caption);
      state_.Caption = Format(Translate("Edit property %s..."), {TVarRec(caption.empty() ? property_ : caption)});
      state_.Hint = state_.Caption;
    }
  }
  state_.Enabled =
      state_.Visible && !window.ReadOnly() && !window.RecycleBin() && window.InspEditProperty(property_, item);
  return state_;
}

bool TDefaultPropertyCommand::Execute(TfmRefEdit& window) {
  if (!Update(window).Enabled) return false;
  TvqInspectorModel& inspector = window.Inspector();
  inspector.FocusProperty(property_);
  return SameText(inspector.GetFocusedPropName(), property_);
}

// --- export

TCommandState ExportState(const char* caption, bool gridShown, int gridObjects) {
  TCommandState state;
  state.Caption = Translate(caption);
  state.Hint = state.Caption;
  state.Visible = gridShown;
  state.Enabled = gridShown && (std::string_view(caption) == "&Export" || gridObjects > 0);
  return state;
}

// --- activation

namespace {

// Raises 4124 or 4125 when the aliases of the item's class keep its Status read-only.
void CheckStatusAlias(TReferentItem* item) {
  TvqAliases aliases;
  LoadObjectAliases(item, aliases);
  TvqBandItem* band = nullptr;
  TvqPropItem* prop = aliases.FindProperty("Status", &band);
  if (prop == nullptr) return;
  const std::string caption = prop->Caption.empty() ? std::string("Status") : prop->Caption;
  if (!prop->Enabled()) {
    ProcessErrorDescr(eStatusReadOnly, {TVarRec(caption), TVarRec(caption)});
    throw Exception(Format(eStatusReadOnly.Format, {TVarRec(caption), TVarRec(caption)}));
  }
  if (band != nullptr && !band->Enabled()) {
    ProcessErrorDescr(eStatusGroupReadOnly, {TVarRec(caption), TVarRec(band->Caption)});
    throw Exception(Format(eStatusGroupReadOnly.Format, {TVarRec(caption), TVarRec(band->Caption)}));
  }
}

bool ChangeOneStatus(TReferentItem* item, bool activate) {
  auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item);
  if (named == nullptr || !HasItemStatus(item) || !IsPropEditable("Status", item)) return false;
  CheckStatusAlias(item);
  item->BeginEdit();
  ScopeFail cancel([item] {
    if (item->IsEditing()) item->Cancel();
  });
  named->SetStatus(activate ? rsActive : rsInactive);
  item->Post();
  return true;
}

}  // namespace

int ChangeItemsStatus(TfmRefEdit& window, TvqArea area, bool activate) {
  const std::vector<TReferentItem*> list = AreaSelection(window, area);
  if (list.empty() || !window.Session().Send(false)) return 0;
  window.BeginUpdate();
  ScopeExit endUpdate([&window] {
    window.EndUpdate();
    window.drawListItems();
  });
  int changed = 0;
  std::vector<std::string> failures;
  for (TReferentItem* item : list) {
    try {
      if (ChangeOneStatus(item, activate)) ++changed;
    } catch (const Exception& e) {
      failures.push_back(e.Message());
    }
  }
  if (!failures.empty()) RefEditError(Translate("Items with errors were not changed."), "");
  return changed;
}

// --- help

std::string RefEditHelpKeyword() { return "vq7.chm"; }

int32_t RefEditHelpContext(TfmRefEdit& window, TvqArea area) {
  int32_t context = 0;
  if (area == TvqArea::Groups) {
    const std::vector<TReferentItem*>& groups = window.SelectedGroups();
    auto* classifier = dynamic_cast<TReferentCollection*>(window.Classifier());
    if (!groups.empty() && groups.front() != nullptr && groups.front()->GetCollection() != nullptr)
      context = groups.front()->GetCollection()->GetRefNo() * 10;
    else if (classifier != nullptr)
      context = classifier->GetRefNo() * 10;
  } else if (TReferentCollection* collection = TvqTab::GetCollection(window.TabSet().Current())) {
    context = collection->GetRefNo() * 10;
  }
  return window.Policies().View->GetHelpContext(area == TvqArea::Items, context);
}

bool ShowRefEditHelp(TfmRefEdit& window, TvqArea area, int command) {
  if (command != 1 && command != 13) return false;
  const int32_t context = RefEditHelpContext(window, area);
  // Started with "debug", the program names the topic before it shows it.
  if (FindCmdLineSwitch(ProgramArgumentsHook(), "debug"))
    window.Dialogs().ShowMessage(TMessageKind::Information, "Calling help", std::to_string(context));
  window.Dialogs().RunModal(&DefaultShowHelp, RefEditHelpKeyword(), context);
  return true;
}

}  // namespace vq
