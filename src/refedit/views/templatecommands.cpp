#include "refedit/views/templatecommands.h"

#include <algorithm>
#include <set>

#include "core/text/localize.h"
#include "inspector/base/objinspector.h"
#include "inspector/grid/objgrid.h"
#include "refedit/views/templates.h"
#include "refedit/views/viewsettings.h"
#include "refedit/window/refeditform.h"
#include "refs/items/refregistry.h"
#include "ui/propstore.h"

namespace vq {

namespace {

TCommandState TemplateCommand(const char* caption, bool enabled) {
  TCommandState state;
  state.Caption = Translate(caption);
  state.Hint = state.Caption;
  state.Visible = true;
  state.Enabled = enabled;
  return state;
}

std::vector<TClass> InspectedClasses(TvqInspectorModel& inspector) {
  std::vector<TClass> classes;
  if (inspector.OnFillClassesList) {
    inspector.OnFillClassesList(inspector.InspectedObjects(), classes);
    return classes;
  }
  for (TObject* object : inspector.InspectedObjects().Items()) {
    if (object == nullptr) continue;
    TClass cls = object->ClassType();
    if (std::find(classes.begin(), classes.end(), cls) == classes.end()) classes.push_back(cls);
  }
  return classes;
}

}  // namespace

TCommandState NavigationState(int tag, bool gridShown, int gridNavigation) {
  static const char* const kCaptions[] = {"&None", "&Right", "&Down"};
  TCommandState state;
  if (tag < 0 || tag > 2) return state;
  state.Caption = Translate(kCaptions[tag]);
  state.Hint = state.Caption;
  state.Visible = true;
  state.Enabled = gridShown;
  state.Checked = tag == gridNavigation;
  return state;
}

bool RunNavigation(TfmRefEdit& window, int tag) {
  if (!NavigationState(tag, window.Rows().ViewMode() == vmTable, window.GridNavigation()).Enabled) return false;
  window.SetGridNavigation(static_cast<TvqGridEnterAction>(tag));
  return true;
}

TRefEditTemplateCommands::TRefEditTemplateCommands(TvqObjectGrid& grid, TvqInspectorModel& inspector,
                                                   TvqPropertiesStore& userStore, const std::string& folder,
                                                   const std::string& userName)
    : grid_(grid),
      inspector_(inspector),
      templatesFile_(folder + "/tmpl.ini"),
      userName_(userName),
      templates_(std::make_unique<TEditTemplates>()),
      settings_(std::make_unique<TEditViewSettings>(grid, inspector, userStore, templatesFile_, folder + "/dflt.ini")) {
}

TRefEditTemplateCommands::~TRefEditTemplateCommands() = default;

void TRefEditTemplateCommands::LoadTemplateNames() {
  // The layouts written through the shared image reach the file first.
  FlushSharedIniImage();
  templates_->Load(templatesFile_, userName_);
  SetTemplateIndex(0);
}

int TRefEditTemplateCommands::TemplateIndex() const { return settings_->TemplateIndex(); }

void TRefEditTemplateCommands::SetTemplateIndex(int value) {
  if (!templates_->SetCurrent(value)) templates_->SetCurrent(value = 0);
  settings_->SetTemplateIndex(value);
  Changed();
}

TCommandState TRefEditTemplateCommands::NewState() const {
  return TemplateCommand("New Edit Template", templates_->CanAdd());
}

TCommandState TRefEditTemplateCommands::SaveState() const {
  return TemplateCommand("Save Edit Template", templates_->TemplateActive());
}

TCommandState TRefEditTemplateCommands::DeleteState() const {
  return TemplateCommand("Delete Edit Template", templates_->TemplateActive());
}

TCommandState TRefEditTemplateCommands::ShowState(bool tmplVisible) {
  TCommandState state = TemplateCommand("&Templates", true);
  state.Checked = tmplVisible;
  return state;
}

TCommandState TRefEditTemplateCommands::ResetGridState(const TResetFacts& facts) const {
  return TemplateCommand("Reset Grid View Settings",
                         facts.GridShown && facts.ItemsSelected && !settings_->TemplateActive());
}

TCommandState TRefEditTemplateCommands::ResetInspectorState(const TResetFacts& facts) const {
  return TemplateCommand("Reset Inspector View Settings", facts.Inspected && !settings_->TemplateActive());
}

int TRefEditTemplateCommands::NewTemplate(const TAskText& ask) {
  if (!templates_->CanAdd()) return -1;
  std::string name;
  if (!ask(Translate("Create New Template"), Translate("Template Name:"), name)) return -1;
  const int value = templates_->Add(name);
  if (value < 0) return -1;
  SaveTemplateNames();
  Changed();
  return value;
}

bool TRefEditTemplateCommands::SaveTemplate() {
  if (!templates_->TemplateActive()) return false;
  settings_->SaveTemplate(templates_->Current());
  return true;
}

bool TRefEditTemplateCommands::DeleteTemplate() {
  if (!templates_->Delete(templates_->Current())) return false;
  SaveTemplateNames();
  SetTemplateIndex(0);
  return true;
}

std::string TRefEditTemplateCommands::ResetSubject(const std::vector<TObject*>& objects,
                                                   const std::vector<TClass>& classes) {
  if (classes.size() == 1 && !objects.empty() && objects.front() != nullptr)
    return GetClassCaption(objects.front()->ClassType());
  return Translate("selected item classes");
}

bool TRefEditTemplateCommands::ResetGrid(const TAsk& ask) {
  return settings_->ResetGrid(ResetSubject(grid_.GetObjects().Items(), grid_.GetClasses()), ask);
}

bool TRefEditTemplateCommands::ResetInspector(const TAsk& ask) {
  return settings_->ResetInspector(ResetSubject(inspector_.InspectedObjects().Items(), InspectedClasses(inspector_)),
                                   ask);
}

void TRefEditTemplateCommands::AskSaveSettings(const TAsk& ask) {
  settings_->AskSaveGridSettings(ask);
  settings_->AskSaveInspectorSettings(ask);
}

void TRefEditTemplateCommands::SaveTemplateNames() {
  // The names are written past the shared image, which must not hold an
  // older copy of the file when it is flushed next.
  FlushSharedIniImage();
  templates_->Save(templatesFile_);
}

void TRefEditTemplateCommands::Changed() {
  if (OnEntriesChanged) OnEntriesChanged();
}

TRefEditTemplateCommands& TfmRefEdit::UseTemplates(TvqObjectGrid& grid, const std::string& userName) {
  templateCommands_.reset();
  const std::string storage = store_->StorageName();
  const size_t slash = storage.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : storage.substr(0, slash);
  templateCommands_ = std::make_unique<TRefEditTemplateCommands>(grid, *inspector_, *store_, folder, userName);
  templateCommands_->LoadTemplateNames();
  return *templateCommands_;
}

void TfmRefEdit::AskSaveViewSettings() {
  if (templateCommands_)
    templateCommands_->AskSaveSettings([this](const std::string& q) { return RefEditConfirm(Dialogs(), q); });
}

bool TfmRefEdit::InspectedClassesChange(const std::vector<TObject*>& next) const {
  const TvqComponentList& now = inspector_->InspectedObjects();
  if (now.GetCount() == 0 || next.empty() || !templateCommands_) return false;
  std::set<TClass> before, after;
  for (int i = 0; i < now.GetCount(); ++i) before.insert(now.GetItem(i)->ClassType());
  for (TObject* object : next) after.insert(object->ClassType());
  return before != after;
}

void TfmRefEdit::AskSaveViewSettingsReporting() {
  try {
    AskSaveViewSettings();
  } catch (const std::exception& e) {
    RefEditError(e.what(), "");
  }
}

int TfmRefEdit::TemplateIndex() const { return templateCommands_ ? templateCommands_->TemplateIndex() : 0; }

void TfmRefEdit::SetTemplateIndex(int value) {
  if (templateCommands_) templateCommands_->SetTemplateIndex(value);
}

TResetFacts TfmRefEdit::ResetFacts(TvqArea focused) {
  TResetFacts facts;
  facts.GridShown = rows_.ViewMode() == vmTable;
  facts.ItemsSelected = !rows_.Selected().empty();
  if (focused == TvqArea::Groups)
    facts.Inspected = !SelectedGroups().empty() && SelectedGroups().front() != nullptr;
  else
    facts.Inspected = !rows_.Selected().empty();
  return facts;
}

}  // namespace vq
