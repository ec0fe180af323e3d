// The template and reset commands of an editor window: the window's
// TemplateIndex, the template box's entries, "New Edit Template", "Save
// Edit Template", "Delete Edit Template", "&Templates" and the two resets of
// the grid's and the inspector's layouts, with the states that enable them.
// Headless over the window's grid, inspector and store; the view shows the
// entries in cbEditTemplate and the states on its actions. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "refedit/commands/addcommands.h"
#include "refedit/window/refedittypes.h"

namespace vq {

class TEditTemplates;
class TEditViewSettings;
class TfmRefEdit;
class TvqInspectorModel;
class TvqObjectGrid;
class TvqPropertiesStore;

// What the resets' states depend on.
struct TResetFacts {
  // The grid is the displayed view and items are selected.
  bool GridShown = false;
  bool ItemsSelected = false;
  // Something is inspected: with the tree focused, a first selected group;
  // with the item view, a selected item.
  bool Inspected = false;
};

// "&None", "&Right" and "&Down" under "Enter &Navigation" (tags 0, 1, 2):
// enabled while the grid is the displayed view, checked for the window's
// GridNavigation.
TCommandState NavigationState(int tag, bool gridShown, int gridNavigation);
// Runs one: the window's GridNavigation becomes the tag, while the grid shows.
bool RunNavigation(TfmRefEdit& window, int tag);

class TRefEditTemplateCommands {
 public:
  // Yes/No question; true for Yes.
  using TAsk = std::function<bool(const std::string& question)>;
  // Asks for a text under a caption and prompt; false for Cancel.
  using TAskText = std::function<bool(const std::string& caption, const std::string& prompt, std::string& text)>;

  // The layouts go to userStore; "tmpl.ini" and "dflt.ini" are read in
  // folder. userName names the user's own entry ("[User: %s]").
  TRefEditTemplateCommands(TvqObjectGrid& grid, TvqInspectorModel& inspector, TvqPropertiesStore& userStore,
                           const std::string& folder, const std::string& userName);
  ~TRefEditTemplateCommands();
  TRefEditTemplateCommands(const TRefEditTemplateCommands&) = delete;
  TRefEditTemplateCommands& operator=(const TRefEditTemplateCommands&) = delete;

  // Reads the template names (when the window shows) and chooses the
  // user's own settings.
  void LoadTemplateNames();
  const TEditTemplates& Templates() const { return *templates_; }
  TEditViewSettings& Settings() { return *settings_; }

  // The window's TemplateIndex: 0 for the user's own settings. A value no
  // entry has falls back to 0. OnEntriesChanged follows every change of
  // the entries or of the chosen one, so the template box can refill.
  int TemplateIndex() const;
  void SetTemplateIndex(int value);
  std::function<void()> OnEntriesChanged;

  TCommandState NewState() const;
  TCommandState SaveState() const;
  TCommandState DeleteState() const;
  // "&Templates", checked while the template box shows.
  static TCommandState ShowState(bool tmplVisible);
  TCommandState ResetGridState(const TResetFacts& facts) const;
  TCommandState ResetInspectorState(const TResetFacts& facts) const;

  // "Create New Template": the name asked for; the new template takes the
  // lowest free value and is neither chosen nor filled. Its value, or -1.
  int NewTemplate(const TAskText& ask);
  // Writes the chosen template's layouts; false without one.
  bool SaveTemplate();
  // Deletes the chosen template and goes back to the user's own settings;
  // its layouts stay in the file for a later template of the same value.
  bool DeleteTemplate();
  // The resets, naming the grid's (or inspector's) one class when it shows
  // exactly one with objects, else "selected item classes".
  bool ResetGrid(const TAsk& ask);
  bool ResetInspector(const TAsk& ask);
  // The questions of a tab change, a change of the inspected classes and
  // the window's end.
  void AskSaveSettings(const TAsk& ask);

  static std::string ResetSubject(const std::vector<TObject*>& objects, const std::vector<TClass>& classes);

 private:
  void SaveTemplateNames();
  void Changed();

  TvqObjectGrid& grid_;
  TvqInspectorModel& inspector_;
  std::string templatesFile_;
  std::string userName_;
  std::unique_ptr<TEditTemplates> templates_;
  std::unique_ptr<TEditViewSettings> settings_;
};

}  // namespace vq
