// The Inspector Settings window's controller over the reference data: the
// language (84), role (61) and object type (96) selectors, one level of the
// alias settings (86) and of the banded property rights (85) loaded into a
// TvqInspectorSettingsModel against the levels around it, the save prompt
// that guards every change of level, page or window, saving a level back
// to the server, the text search, the level buttons, the status text and the
// notice of rights elsewhere that override an option.
//
// GUI thread only. The dialogs are members so tests answer them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "inspector/settings/inspsettings.h"

namespace vq {

class TReferentCollection;
struct TNotifyArgs;

// The font family a dictionary's texts need, from its keyboard name (a
// hexadecimal layout id): the menu font's for a Georgian keyboard (primary
// language 55), whose letters the interface font may lack; empty (keep the
// font) otherwise. A dictionary's charset selects nothing here: fonts are
// Unicode and missing glyphs come from font fallback.
std::string DictionaryFontFamily(const std::string& kbdName, const std::string& menuFamily);

class TvqInspectorSettingsController {
 public:
  struct TChoice {
    std::int32_t Ident = 0;
    std::string Caption;
    // Object types: the name of the icon shown beside it (empty: none).
    std::string ImageName;
  };
  enum TPage { pgText, pgRights };
  enum TPromptAnswer { paSave, paUndo, paCancel };
  // A cell of the text page: a row of Model().TextRows() and a column
  // (0 system name, 1 caption, 2 description).
  struct TCell {
    int Row = -1;
    int Column = 0;
    bool operator==(const TCell&) const = default;
  };

  TvqInspectorSettingsController();
  ~TvqInspectorSettingsController();
  TvqInspectorSettingsController(const TvqInspectorSettingsController&) = delete;
  TvqInspectorSettingsController& operator=(const TvqInspectorSettingsController&) = delete;

  // "Current settings were modified. Save or Undo changes and continue?"
  std::function<TPromptAnswer(const std::string& question)> AskSaveUndoCancel;
  std::function<bool(const std::string& question)> AskYesNo;
  std::function<void(const std::string& text)> ShowInformation;
  std::function<void(const std::string& text)> ShowError;

  // False, after the error box, when the aliases collection is absent or
  // not loaded (the window then closes). Otherwise fills the selectors and
  // loads the first level.
  bool Open();
  // Fills the three selectors again, each keeping its choice when it still
  // exists (a changed language or role collection, a new interface language).
  // Registers for the GUI-thread change notifications of the languages and
  // roles collections: an inserted, updated or deleted item of origin 0 or 1
  // fills them again and then tells OnSelectorsChanged.
  void FillSelectors();
  std::function<void()> OnSelectorsChanged;
  // A change notification of the languages or roles collection.
  void SelectorSourceChanged(const TNotifyArgs& args);
  const std::vector<TChoice>& Languages() const { return languages_; }
  const std::vector<TChoice>& Roles() const { return roles_; }
  const std::vector<TChoice>& ObjectTypes() const { return types_; }
  std::int32_t Language() const { return language_; }
  std::int32_t Role() const { return role_; }
  std::int32_t ObjectType() const { return type_; }
  TPage Page() const { return page_; }

  // Each runs the save prompt first and answers false, changing nothing,
  // when it is cancelled; otherwise loads the level.
  bool SetLanguage(std::int32_t ident);
  bool SetRole(std::int32_t ident);
  bool SetObjectType(std::int32_t ident);
  bool SetPage(TPage page);
  // The answer to "may the window continue" (closing, the program ending).
  bool CanClose() { return SavePrompt(); }

  // Loads the chosen level into the model (both pages).
  void LoadSettings();
  // The dictionaries whose fonts the window's texts take after a load (-1:
  // none): headers the interface's active one, data cells, the group list
  // and the help label the chosen language's.
  int HeaderDictionary() const { return headerDictionary_; }
  int DataDictionary() const { return dataDictionary_; }
  TvqInspectorSettingsModel& Model() { return model_; }
  const TvqInspectorSettingsModel& Model() const { return model_; }

  // Without the modified mark true at once; else asks and saves, undoes or
  // answers false.
  bool SavePrompt();
  // Saves the active page to the server; false when the save failed and
  // its question kept the edits.
  bool Save();
  // Loads the level again, dropping the edits.
  void Undo() { LoadSettings(); }
  // After "Are you sure ..." the level's texts become the reference's.
  void Clear();

  bool CanPreviousLevel() const { return type_ != 0; }
  bool CanNextLevel() const { return type_ == 0 && lastType_ != 0; }
  bool PreviousLevel() { return CanPreviousLevel() && SetObjectType(0); }
  bool NextLevel() { return CanNextLevel() && SetObjectType(lastType_); }

  // The rights page: the groups at least one property uses, once each, in
  // the order of the properties; whether the page may be edited for one.
  std::vector<std::string> RightsGroups() const;
  bool RightsEditable(const std::string& group) const;
  // Sets an option of a group or property (editable implies viewable),
  // first telling of rights of other levels that override it.
  void SetRightsOption(bool group, const std::string& name, TvqAliasOption option, bool on);
  // The notice of those rights; empty when there are none.
  std::string OverrideNotice(bool group, const std::string& name, TvqAliasOption option) const;

  // The next cell, from focused, that contains text; forgets the previous
  // hit when the text changes or the focus moves elsewhere. At the end asks
  // whether to go on from the top ({-1} when not); raises error 605 when
  // nothing holds the text.
  TCell FindNext(const std::string& text, bool caseSensitive, TCell focused);
  // "Declared in: %s" or "Property is not declared in any object type.".
  std::string StatusText(const std::string& propName) const;

 private:
  void WatchSelectorSources();
  std::vector<std::pair<std::int32_t, TReferentCollection*>> watched_;
  void SaveText();
  void SaveRights();
  std::string Cell(const TvqInspectorSettingsModel::TTextRow& row, int column) const;
  std::string TypeCaption(std::int32_t ident) const;
  static std::string TypeImageName(const class TClassInfoItem& info);
  std::string RoleCaption(std::int32_t ident) const;

  TvqInspectorSettingsModel model_;
  std::vector<TChoice> languages_, roles_, types_;
  std::int32_t language_ = 1;
  int headerDictionary_ = -1, dataDictionary_ = -1;
  std::int32_t role_ = 0;
  std::int32_t type_ = 0;
  std::int32_t lastType_ = 0;
  TPage page_ = pgText;
  bool loading_ = false;
  TCell lastHit_;
  std::string lastText_;
};

}  // namespace vq
