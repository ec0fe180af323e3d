#include "inspector/settings/settingsitem.h"

#include "core/text/localize.h"
#include "inspector/settings/settingsform.h"
#include "inspector/settings/settingsstore.h"
#include "kernel/programcontext.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/propstore.h"

namespace vq {

VQ_BEGIN_CLASS(TSettingsItem)
VQ_END_CLASS

TSettingsItem::TSettingsItem() : TComponent(nullptr) { Caption = kDummyCaption; }

void TSettingsItem::AfterConstruction() {
  // The kept values are keyed by this name.
  if (Name().empty()) SetName("instanceOf" + ClassType()->ClassName());
}

TSettingsItem::~TSettingsItem() = default;

void TSettingsItem::ShowProperty(const std::string& name, bool& allowShow) {
  allowShow = !SameText(name, "Name") && !SameText(name, "Tag");
}

void TSettingsItem::AddAction(const std::string& name, const std::string& caption, TActionHandler handler) {
  actionNames_.push_back(name);
  actionCaptions_.push_back(caption);
  actionHandlers_.push_back(std::move(handler));
}

void TSettingsItem::RunAction(const std::string& name) {
  for (size_t i = 0; i < actionNames_.size(); ++i)
    if (SameText(actionNames_[i], name)) {
      if (actionHandlers_[i]) actionHandlers_[i]();
      return;
    }
}

std::string TSettingsItem::GetActionCaption(const std::string& name) const {
  for (size_t i = 0; i < actionNames_.size(); ++i)
    if (SameText(actionNames_[i], name)) return actionCaptions_[i];
  return {};
}

void TSettingsItem::RequestClose(bool ok) {
  if (OnCloseRequest) OnCloseRequest(ok);
}

TUserDialogs& TSettingsItem::Dialogs() const {
  static TUnattendedDialogs unattended;
  return dialogs_ != nullptr ? *dialogs_ : unattended;
}

std::vector<std::string> TSettingsItem::StoredProperties() {
  return SettingsStoredProperties(ClassType(), [this](const std::string& name) {
    bool store = true;
    StoreProperty(name, store);
    return store;
  });
}

int AskInheritanceMode(TUserDialogs& dialogs) {
  // The buttons answer 2, 1 and 0 in the order shown; Cancel (and the title
  // bar's close button) -1.
  TChoice choice;
  choice.Caption = Translate("Apply changes to child elements");
  choice.Buttons = {Translate("Apply all changes"), Translate("Apply shared changes"),
                    Translate("Don't apply to childs"), Translate("Cancel")};
  choice.Default = 0;
  choice.Cancel = 3;
  const int button = dialogs.AskChoice(choice);
  return button >= 0 && button < choice.Cancel ? 2 - button : -1;
}

bool SettingsConfirm(TUserDialogs& dialogs, const std::string& question) { return dialogs.AskYesNo(question); }

TSettingsFormModel::TSettingsFormModel(TSettingsItem& item, std::string storageFile, TUserDialogs& dialogs)
    : item_(item), storageFile_(std::move(storageFile)), dialogs_(dialogs) {
  item_.AfterConstruction();
  item_.SetDialogs(&dialogs_);
  item_.OnCloseRequest = [this](bool ok) {
    closeRequested_ = ok ? 1 : 0;
    if (OnCloseRequested) OnCloseRequested(ok);
  };
}

TSettingsFormModel::~TSettingsFormModel() {
  item_.OnCloseRequest = nullptr;
  item_.SetDialogs(nullptr);
}

std::string TSettingsFormModel::Caption() const { return Translate(item_.Caption); }

bool TSettingsFormModel::OkEnabled() { return item_.CanApply(); }

bool TSettingsFormModel::AutoAccepted() { return (item_.Flags & sfAutoAccept) != 0; }

bool TSettingsFormModel::Ok() {
  if (item_.AskInheritance) {
    bool chosenNow = false;
    if (item_.GetInheritanceMode() == imUndecided) {
      const int answer = AskInheritanceMode(dialogs_);
      if (answer < 0 || answer > 2) return false;
      item_.InheritanceMode = static_cast<uint8_t>(answer + 1);
      chosenNow = true;
    }
    const uint8_t mode = item_.GetInheritanceMode();
    if (!chosenNow && mode != imOwnOnly && mode != imUndecided &&
        !SettingsConfirm(dialogs_, Translate("All changes will be applied to all childs. Do you wish to continue?")))
      return false;
  }
  try {
    item_.RunAction("Okay");
  } catch (const Exception& e) {
    // The user may correct the settings and try again, or cancel.
    LastError = e.Message();
    dialogs_.ShowMessage(TMessageKind::Error, LastError);
    return false;
  }
  return true;
}

namespace {

// The item listed alone in a store on the dialog's file, for one read or write.
template <class F>
void WithItemStore(TSettingsItem& item, const std::string& file, F&& use) {
  TvqPropertiesStore store;
  store.SetStorageName(file);
  store.Options = TvqStorageOptions{};
  store.UseFormName = false;
  store.AddEntry(&item, item.StoredProperties());
  use(store);
}

}  // namespace

bool TSettingsFormModel::Accept() {
  if (applied_) return true;
  try {
    item_.Apply();
  } catch (const Exception& e) {
    // The user may correct the settings and try again, or cancel.
    LastError = e.Message();
    dialogs_.ShowMessage(TMessageKind::Error, LastError);
    return false;
  }
  applied_ = true;
  return true;
}

void TSettingsFormModel::RestoreValues() {
  WithItemStore(item_, storageFile_, [](TvqPropertiesStore& store) { store.Restore(true); });
}

bool TSettingsFormModel::Close(bool ok) {
  if (ok && !Accept()) return false;
  WithItemStore(item_, storageFile_, [](TvqPropertiesStore& store) { store.Store(false, true); });
  return true;
}

void BuildDictionaryAliases(TClass itemClass, const std::string& prefix, std::vector<std::string>& lines) {
  if (itemClass == nullptr) return;
  struct TLine {
    std::string Text;
    size_t Band;
  };
  std::vector<std::string> bands;
  std::vector<TLine> found;
  for (const TPropInfo* prop : itemClass->Properties()) {
    const std::string text = Translate(prefix + "." + prop->Name);
    const size_t open = text.find('[');
    if (open == std::string::npos) continue;
    const std::string rest = text.substr(open + 1);
    const size_t close = rest.find(']');
    const std::string band = rest.substr(0, close);
    const std::string caption = close == std::string::npos ? std::string() : rest.substr(close + 1);
    if (caption.empty()) continue;
    size_t index = 0;
    while (index < bands.size() && !SameText(bands[index], band)) ++index;
    if (index == bands.size()) bands.push_back(band);
    found.push_back({prop->Name + "=" + caption, index});
  }
  for (size_t i = 0; i < found.size(); ++i) {
    // A band met again after another band gets a header of its own again.
    if (i == 0 || found[i].Band != found[i - 1].Band) {
      const std::string& band = bands[found[i].Band];
      lines.push_back("[" + band + "=" + band + "]");
    }
    lines.push_back(found[i].Text);
  }
}

std::string SettingsAliasesText(TSettingsItem& item) {
  std::vector<std::string> lines;
  const uint8_t options = item.GetFormOptions();
  if (options & foDictionaryAliases) BuildDictionaryAliases(item.ClassType(), item.GetDictionaryPrefix(), lines);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  if (options & foOwnAliases) text += item.GetAliasesText();
  return text;
}

bool DefaultRunSettingsDialog(TSettingsFormModel& model) {
  // With sfAutoAccept the dialog ends with OK as soon as it could show.
  if (model.AutoAccepted()) return true;
  TfmSettingsFormVQ dialog(model);
  return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<TSettingsItem> EditSettingsItem(TUserDialogs& dialogs, std::unique_ptr<TSettingsItem> item,
                                                const TArrayOfConst& args, uint8_t flags,
                                                const std::string& storageFile) {
  item->AfterConstruction();
  item->SetArgs(args);
  item->Flags = flags;
  item->AskInheritance = (flags & sfAskInheritance) != 0;
  item->ChildMode = (flags & sfChildMode) != 0;
  bool ok = false;
  {
    TSettingsFormModel model(*item, storageFile, dialogs);
    model.RestoreValues();
    ok = dialogs.RunModal(&DefaultRunSettingsDialog, model);
    // An OK whose Apply refused (an automatic one) hands nothing back.
    if (!model.Close(ok)) ok = false;
  }
  if (!ok || (flags & sfFreeAfterOk)) return nullptr;
  return item;
}

}  // namespace vq
