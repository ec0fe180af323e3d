// Where an editor window's grid and inspector keep their layouts: the
// user's own store ("user.ini") normally, a named template's section of
// "tmpl.ini" while a template is chosen, the defaults of "dflt.ini" for a
// reset. After a reset the view has no storage until the user agrees to keep
// the new layout. Headless; the window asks its questions through TAsk.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vq {

class TvqObjectGrid;
class TvqInspectorModel;
class TvqPropertiesStore;

class TEditViewSettings {
 public:
  // Yes/No question; true for Yes.
  using TAsk = std::function<bool(const std::string& question)>;

  // userStore is the window's own store; its file and name prefix are
  // used for the layouts too.
  TEditViewSettings(TvqObjectGrid& grid, TvqInspectorModel& inspector, TvqPropertiesStore& userStore,
                    std::string templatesFile, std::string defaultsFile);
  ~TEditViewSettings();
  TEditViewSettings(const TEditViewSettings&) = delete;
  TEditViewSettings& operator=(const TEditViewSettings&) = delete;

  // "Template03_" for 3: the section prefix of a template's layouts.
  static std::string TemplatePrefix(int value);

  int TemplateIndex() const { return templateIndex_; }
  bool TemplateActive() const { return templateIndex_ > 0; }
  // Hands the grid and the inspector their storage for value (0 and below:
  // the user's own) and loads their layouts from it.
  void SetTemplateIndex(int value);
  // Writes both layouts under the template's prefix; the views keep the
  // storage they had, also when writing fails.
  void SaveTemplate(int value);

  // Resets after asking "%s for %s will be reset. Continue?" about
  // subject (a class caption or "selected item classes"); false when
  // refused or while a template is active.
  bool ResetGrid(const std::string& subject, const TAsk& ask);
  bool ResetInspector(const std::string& subject, const TAsk& ask);

  // Run when the tab or the inspected classes change and when the window
  // closes: a view without storage asks whether to keep its new layout,
  // then (no template active) the layout is written to its storage.
  void AskSaveGridSettings(const TAsk& ask);
  void AskSaveInspectorSettings(const TAsk& ask);

  bool GridHasStorage() const;
  bool InspectorHasStorage() const { return inspectorStored_; }

 private:
  void UseUserStore();
  void UseTemplateStore(int value);

  TvqObjectGrid& grid_;
  TvqInspectorModel& inspector_;
  TvqPropertiesStore& userStore_;
  std::unique_ptr<TvqPropertiesStore> templates_;
  std::string defaultsFile_;
  int templateIndex_ = 0;
  bool inspectorStored_ = false;
};

}  // namespace vq
