// The cash-station form designer's model (the window's logic without the
// window): loading a form instance's text into the design form, the design
// surface over it, the size checks against the instance's resolution, the
// naming of inserted components, the text view, files, applying on OK, and
// the font charsets of a stored form. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/data/componentio.h"
#include "designers/forms/formdesign.h"
#include "designers/forms/formedit.h"
#include "designers/forms/formeditoropen.h"

namespace vq {

class TVQ7FormDetail;
struct tErrorDescr;

extern tErrorDescr eFormTooHigh;  // 606
extern tErrorDescr eFormTooWide;  // 607

// Design option bits (the notes designer sets 2 to 7).
inline constexpr unsigned kDoHidePalette = 1u << 2;
inline constexpr unsigned kDoSplitterClosed = 1u << 3;
inline constexpr unsigned kDoCentreForm = 1u << 4;
inline constexpr unsigned kDoHideMenu = 1u << 5;
inline constexpr unsigned kDoFitWindow = 1u << 6;
inline constexpr unsigned kDoForwardKeys = 1u << 7;

// The palette's classes, in order; those not registered are left out.
std::vector<std::string> FormPaletteClasses();
// "user" + the class name without a first "T" + the smallest free n (names compared without case).
std::string ProposeComponentName(const TComponent* form, const std::string& className);
// Whether a component of form has the name (without case).
bool ComponentNameTaken(const TComponent* form, const std::string& name);
// The offset that centres size inside area: half the difference, a half to the even neighbour.
std::int32_t CentredOffset(std::int32_t area, std::int32_t size);

class TFormEditorModel {
 public:
  // detail (not owned) may be null: no resolution then.
  explicit TFormEditorModel(TVQ7FormDetail* detail = nullptr, unsigned designOptions = 0);
  ~TFormEditorModel();

  TVQ7FormDetail* Detail() const { return detail_; }
  unsigned DesignOptions() const { return designOptions_; }
  TvqStoredForm* DesignForm() const { return form_.get(); }
  tEventList& Events() { return events_; }
  TFormDesignSurface& Surface() { return *surface_; }

  // The instance's resolution (0 x 0 when none); tests and callers without a detail set it.
  std::int32_t ResolutionWidth = 0, ResolutionHeight = 0;

  // Reads text into the design form (FormText keeps its value while loading
  // from a file or the text view). A failure keeps its position in ErrorPosition and passes on.
  void LoadForm(const std::string& text);
  // The design form as text.
  std::string GetFormText();
  const std::string& FormText() const { return formText_; }
  std::int64_t ErrorPosition() const { return errorPosition_; }

  // Whether the form keeps event scripts (the "Events" tab shows).
  bool EventsTab() const { return eventsTab_; }

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }

  // The size check of a component after a change (the form grows to its
  // controls up to the resolution; a hall button is put back inside the form).
  void SizeCheck(TVisualComponent* component);
  // 606 or 607 when the form is larger than the resolution.
  void CheckResolution();
  // OK: false when read-only or unchanged (then the result is Cancel); the
  // text view's text is loaded first; errors pass on and keep the window open.
  bool ApplyChanges(std::int32_t& modalResult);

  // The text view: entering fills ViewText (LoadTextFromDFM); leaving loads
  // it (LoadDFMFromText), and on failure stays in the text view (the error
  // line known) and passes the error on.
  bool TextView() const { return textView_; }
  void SetTextView(bool on);
  std::string ViewText;
  // ViewText := the design form as text.
  void LoadTextFromDFM();
  // Reads ViewText into the design form as a load from the text view does
  // (FormText kept); a failure keeps its position in ErrorPosition and passes on.
  void LoadDFMFromText();
  // The 0-based line of ViewText holding ErrorPosition; -1 when none.
  int ErrorLine() const;
  void ClearError() { errorPosition_ = -1; }

  // Files: the text written anew; a file's text loaded keeping FormText,
  // restoring from FormText when it fails (the error passes on).
  void SaveToFile(const std::string& fileName);
  void LoadDFMFromFile(const std::string& fileName);

  // Asks a name for an inserted component of the class until it is free;
  // false on Cancel. ask answers false for Cancel.
  bool AskComponentName(const std::string& className, std::string& name, const std::function<bool(std::string&)>& ask,
                        const std::function<void(const std::string&)>& showError);

  // Whether every font charset of the form is one of allowed.
  bool CheckCharsets(const std::vector<std::uint8_t>& allowed);
  // Every font charset becomes the first value (an empty list is an error).
  void SetCharsets(const std::vector<std::uint8_t>& charsets);

 private:
  void Load(const std::string& text);
  // The storage of the event scripts, unless the detail is below the first scripted ident.
  void EnsureEventsStorage();
  // Procedures of twin script events are named after the binding + "Script".
  void NormaliseTwinScriptEvents();

  TVQ7FormDetail* detail_;
  unsigned designOptions_;
  std::unique_ptr<TvqStoredForm> form_;
  std::unique_ptr<TFormDesignSurface> surface_;
  tEventList events_;
  std::string formText_;
  std::int64_t errorPosition_ = -1;
  bool readOnly_ = false;
  bool textView_ = false;
  bool loading_ = false;
  bool checking_ = false;
  bool eventsTab_ = true;
};

}  // namespace vq
