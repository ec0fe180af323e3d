#include "refedit/views/viewsettings.h"

#include <cstdio>

#include "core/text/localize.h"
#include "inspector/base/objinspector.h"
#include "inspector/grid/objgrid.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "ui/propstore.h"

namespace vq {

namespace {

const char* const kGridSettings = "Grid view settings";
const char* const kInspectorSettings = "Inspector view settings";

std::string ResetQuestion(const char* what, const std::string& subject) {
  return Format(Translate("%s for %s will be reset. Continue?"), {Translate(what), subject});
}

std::string KeepQuestion(const char* what) {
  return Format(
      Translate("%s were changed. Do you want to save new settings (old settings will remain unchaged in other case)?"),
      {Translate(what)});
}

}  // namespace

TEditViewSettings::TEditViewSettings(TvqObjectGrid& grid, TvqInspectorModel& inspector, TvqPropertiesStore& userStore,
                                     std::string templatesFile, std::string defaultsFile)
    : grid_(grid),
      inspector_(inspector),
      userStore_(userStore),
      templates_(std::make_unique<TvqPropertiesStore>()),
      defaultsFile_(std::move(defaultsFile)) {
  templates_->SetName("psTemplates");
  templates_->SetStorageName(templatesFile);
  templates_->Options = TvqStorageOptions{soPosition};
  templates_->UseFormName = false;
  templates_->SetActive(false);
}

TEditViewSettings::~TEditViewSettings() {
  if (grid_.Storage == templates_.get()) grid_.Storage = nullptr;
}

std::string TEditViewSettings::TemplatePrefix(int value) {
  char key[16];
  std::snprintf(key, sizeof key, "Template%02X_", static_cast<unsigned>(value) & 0xFFu);
  return key;
}

bool TEditViewSettings::GridHasStorage() const { return grid_.Storage != nullptr; }

void TEditViewSettings::UseUserStore() {
  grid_.Storage = &userStore_;
  grid_.RestoreLayout(false);
  inspectorStored_ = true;
  inspector_.StorageFile = userStore_.StorageName();
  FlushSharedIniImage();
  const std::string key = inspector_.LayoutKey();
  if (!key.empty()) inspector_.RestoreLayoutFrom(inspector_.StorageFile, key);
}

void TEditViewSettings::UseTemplateStore(int value) {
  templates_->NamePrefix = TemplatePrefix(value);
  templates_->SetActive(true);
  grid_.Storage = templates_.get();
  grid_.RestoreLayout(true);
  // The inspector's own layout cycle keeps a template in memory: changes
  // reach the file only through SaveTemplate.
  inspectorStored_ = true;
  inspector_.StorageFile.clear();
  FlushSharedIniImage();
  const std::string key = inspector_.LayoutKey();
  if (!key.empty()) inspector_.RestoreLayoutFrom(templates_->StorageName(), templates_->NamePrefix + key);
}

void TEditViewSettings::SetTemplateIndex(int value) {
  templateIndex_ = value < 1 ? 0 : value;
  if (templateIndex_ == 0)
    UseUserStore();
  else
    UseTemplateStore(templateIndex_);
}

void TEditViewSettings::SaveTemplate(int value) {
  if (value < 1) return;
  templates_->NamePrefix = TemplatePrefix(value);
  templates_->SetActive(true);
  // The stores share one ini image: it goes to disk before the inspector
  // writes the file itself, or the next flush would drop its section.
  FlushSharedIniImage();
  const std::string key = inspector_.LayoutKey();
  if (!key.empty()) inspector_.StoreLayoutTo(templates_->StorageName(), templates_->NamePrefix + key);
  TvqPropertiesStore* previous = grid_.Storage;
  ScopeExit giveBack([&] { grid_.Storage = previous; });
  grid_.Storage = templates_.get();
  grid_.SaveLayout(true);
}

bool TEditViewSettings::ResetGrid(const std::string& subject, const TAsk& ask) {
  if (TemplateActive() || !ask(ResetQuestion(kGridSettings, subject))) return false;
  TvqPropertiesStore defaults;
  defaults.SetStorageName(defaultsFile_);
  defaults.Options = TvqStorageOptions{soPosition};
  ScopeExit noStorage([&] { grid_.Storage = nullptr; });
  grid_.Storage = &defaults;
  grid_.RestoreLayout(false);
  return true;
}

bool TEditViewSettings::ResetInspector(const std::string& subject, const TAsk& ask) {
  if (TemplateActive() || !ask(ResetQuestion(kInspectorSettings, subject))) return false;
  inspectorStored_ = false;
  inspector_.StorageFile.clear();
  FlushSharedIniImage();
  const std::string key = inspector_.LayoutKey();
  if (!key.empty()) inspector_.RestoreLayoutFrom(defaultsFile_, key);
  return true;
}

void TEditViewSettings::AskSaveGridSettings(const TAsk& ask) {
  if (TemplateActive()) return;
  if (grid_.Storage == nullptr && ask(KeepQuestion(kGridSettings))) grid_.Storage = &userStore_;
  if (grid_.Storage != nullptr) grid_.SaveLayout(false);
}

void TEditViewSettings::AskSaveInspectorSettings(const TAsk& ask) {
  if (TemplateActive()) return;
  if (!inspectorStored_ && ask(KeepQuestion(kInspectorSettings))) {
    inspectorStored_ = true;
    inspector_.StorageFile = userStore_.StorageName();
  }
  const std::string key = inspector_.LayoutKey();
  if (!inspectorStored_ || key.empty()) return;
  FlushSharedIniImage();
  inspector_.StoreLayoutTo(userStore_.StorageName(), key);
}

}  // namespace vq
