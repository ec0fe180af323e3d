// Settings items: a component whose published properties are the
// parameters of one operation, shown in the settings dialog's inspector.
// The item answers which properties show, may be edited and are kept in
// "user.ini"; it carries named actions (one named "Okay" runs on OK) and
// may close its own dialog. TSettingsFormModel is the dialog without
// widgets: the OK state, the OK run with its inheritance question, the
// closing (Apply, then the kept values written). GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "rtl/hook.h"
#include "rtl/varrec.h"

namespace vq {

class TUserDialogs;

// Option bits of EditSettingsItem.
enum : uint8_t { sfFreeAfterOk = 1, sfAskInheritance = 2, sfChildMode = 4, sfAutoAccept = 8 };
// Form options of an item.
enum : uint8_t { foSizeable = 1, foOwnAliases = 2, foDictionaryAliases = 4, foNoBands = 8 };
// How changes pass to child elements.
enum : uint8_t { imUndecided = 0, imOwnOnly = 1, imSharedChanges = 2, imAllChanges = 3, imPerParameter = 4 };

class TSettingsItem : public TComponent {
  VQ_OBJECT(TSettingsItem, TComponent)

 public:
  static constexpr const char* kDummyCaption = "Dummy Settings Caption";
  using TActionHandler = std::function<void()>;

  TSettingsItem();
  ~TSettingsItem() override;

  // Names the item "instanceOf" and its class name, unless it has a name.
  void AfterConstruction();
  // Reads the item's arguments by position (the virtual constructor's
  // argument list); the base keeps nothing.
  virtual void SetArgs(const TArrayOfConst& args) {}
  virtual std::string GetAliasesText() { return {}; }
  virtual uint8_t GetFormOptions() { return foDictionaryAliases; }
  virtual std::string GetDictionaryPrefix() { return "configCommon"; }
  // Runs on OK before the kept values are written; raising keeps the dialog open.
  virtual void Apply() {}
  virtual bool CanApply() { return true; }
  virtual void EditProperty(const std::string& name, bool& allowEdit) {}
  // "Name" and "Tag" never show.
  virtual void ShowProperty(const std::string& name, bool& allowShow);
  virtual void StoreProperty(const std::string& name, bool& store) {}
  virtual void AllowEmptyProperty(const std::string& name, bool& allow) {}
  virtual uint8_t GetInheritanceMode() { return InheritanceMode; }

  // The dialog's title before translation; kDummyCaption until set.
  std::string Caption;
  std::string Language;
  uint8_t Flags = 0;
  bool AskInheritance = false;
  uint8_t InheritanceMode = imUndecided;
  bool ChildMode = false;

  // An action: with a caption a button of the dialog; run by name.
  void AddAction(const std::string& name, const std::string& caption, TActionHandler handler);
  // The first action of that name (any case); nothing without one.
  void RunAction(const std::string& name);
  std::string GetActionCaption(const std::string& name) const;
  const std::vector<std::string>& ActionNames() const { return actionNames_; }
  // Asks the dialog showing the item to end, with OK or with Cancel.
  void RequestClose(bool ok);
  std::function<void(bool ok)> OnCloseRequest;
  // The dialogs of the settings dialog showing the item, which its actions
  // ask through; while none shows it nobody attends (questions answered no).
  TUserDialogs& Dialogs() const;
  void SetDialogs(TUserDialogs* dialogs) { dialogs_ = dialogs; }

  // The published properties kept in "user.ini": StoreProperty's answer,
  // and never a password.
  std::vector<std::string> StoredProperties();

 private:
  std::vector<std::string> actionNames_;
  std::vector<std::string> actionCaptions_;
  std::vector<TActionHandler> actionHandlers_;
  TUserDialogs* dialogs_ = nullptr;
};

// The child-elements question: 2 "Apply all changes", 1 "Apply shared
// changes", 0 "Don't apply to childs", -1 Cancel (closing the window by its
// title bar is a Cancel too).
// Asked through dialogs.
int AskInheritanceMode(TUserDialogs& dialogs);
// A Yes/No question of the dialog, asked through dialogs; true for Yes.
bool SettingsConfirm(TUserDialogs& dialogs, const std::string& question);

// The settings dialog without widgets, over an item it does not own.
class TSettingsFormModel {
 public:
  // storageFile: where the kept values go ("user.ini"); dialogs: what the
  // dialog, its inspector and the item's actions ask and tell through.
  TSettingsFormModel(TSettingsItem& item, std::string storageFile, TUserDialogs& dialogs);
  ~TSettingsFormModel();
  TSettingsFormModel(const TSettingsFormModel&) = delete;
  TSettingsFormModel& operator=(const TSettingsFormModel&) = delete;
  TUserDialogs& Dialogs() const { return dialogs_; }

  TSettingsItem& Item() { return item_; }
  std::string Caption() const;
  // aOk's state; with sfAutoAccept the dialog ends with OK at once.
  bool OkEnabled();
  bool AutoAccepted();
  // aOk: the inheritance question when asked for, then the action "Okay"
  // (its error shown); false when the dialog stays open.
  bool Ok();
  // The closing with OK: Apply, once; its error is shown and keeps the
  // dialog open (false).
  bool Accept();
  // Restores the kept values into the item (dialog set-up).
  void RestoreValues();
  // The dialog closed: on OK Apply unless Accept ran it (a refusal writes
  // nothing and answers false: the OK did not hold), then the kept values
  // are written, also after Cancel.
  bool Close(bool ok);
  // The result the item asked for through RequestClose: 1 OK, 0 Cancel, -1 none.
  int CloseRequested() const { return closeRequested_; }
  // The dialog ends when the item asks (RequestClose).
  std::function<void(bool ok)> OnCloseRequested;
  // The message of the last refusal of "Okay" or Apply.
  std::string LastError;

 private:
  TSettingsItem& item_;
  std::string storageFile_;
  TUserDialogs& dialogs_;
  int closeRequested_ = -1;
  bool applied_ = false;
};

// The inspector's captions and bands for a settings item class from the
// dictionary: the translation of prefix + "." + property, read as "[band]
// caption", gives the line property=caption under the band's header line;
// a property without a caption gets no line. Lines are appended to lines.
void BuildDictionaryAliases(TClass itemClass, const std::string& prefix, std::vector<std::string>& lines);
// The aliases text the settings dialog loads for an item: the dictionary's
// lines (foDictionaryAliases), then the item's own (foOwnAliases).
std::string SettingsAliasesText(TSettingsItem& item);

// Shows an item: the Qt dialog runs over the model and answers OK or Cancel.
// It runs through the model's dialogs (RunModal): tests answer through the model.
bool DefaultRunSettingsDialog(TSettingsFormModel& model);

// Makes an item with args, stores flags and shows it through dialogs: the
// item after OK; null after Cancel, and after OK with sfFreeAfterOk (the item did its work).
std::unique_ptr<TSettingsItem> EditSettingsItem(TUserDialogs& dialogs, std::unique_ptr<TSettingsItem> item,
                                                const TArrayOfConst& args, uint8_t flags,
                                                const std::string& storageFile);

}  // namespace vq
