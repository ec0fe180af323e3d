// Sticky notes: the note sets (screen-saver notes of the cash screens, form
// details of form 72), their editor, and the one command the notes layout
// designer adds to the screen-form designer, over the designer's interface.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "refedit/window/refeditreg.h"
#include "rtl/hook.h"

namespace vq {

class TReferentItem;
struct tErrorDescr;

// 5111: a form whose new items are copies of existing ones refuses an add command without one.
extern tErrorDescr eNewItemNeedsTemplate;

// The screen form whose details are the note sets.
inline constexpr int32_t kNotesFormIdent = 72;

// The designer option bits of the notes designer (0FC hex).
inline constexpr uint32_t kNotesDesignerOptions = 252;

// A note the command places: a flat cash-screen button.
struct TStickyNote {
  int Left = 0;
  int Top = 0;
  int Width = 180;
  int Height = 160;
  // As stored (a pale yellow).
  uint32_t Color = 0xDCF8FF;
  int32_t BorderColor = 9234160;
  int BorderWidth = 2;
  std::string Text;
  bool FlatLayout = true;
};

// What the command needs of the screen-form designer it runs in.
class INotesDesigner {
 public:
  virtual ~INotesDesigner() = default;
  virtual bool ReadOnly() const = 0;
  // The mouse cursor in client coordinates of the designed form.
  virtual void CursorClientPoint(int& x, int& y) = 0;
  // Takes the new note as a designed component (marks, lays out and names it).
  virtual void RegisterNewComponent(const TStickyNote& note) = 0;
};

// The designer's default command in the notes designer.
struct TNotesCommandState {
  bool Visible = true;
  bool Enabled = true;
  std::string Caption;
  std::string Hint;
};
TNotesCommandState NotesDefaultCommandState();
// Places a new note at the cursor; false (nothing made) while read-only.
bool AddStickyNote(INotesDesigner& designer);

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindNotesEditorForm(std::string_view name);

}  // namespace vq
