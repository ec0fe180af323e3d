// The start-up wiring of property editing: the standard and scalar editors
// registered, the property-parameters hook answered from the class infos'
// restrictions and the editable-property hook answered by the applicability
// rule. The editors' dialogs (editordialogs.h) run through the program's
// dialogs and need no wiring. The program's start-up routine calls it once.
#pragma once

namespace vq {

// Idempotent.
void InstallPropertyEditing();

// The program's ini option "UseItalicFontFix" for object grids made from
// now on: a blank after the text of italic cells (off until set).
void SetObjectGridItalicFontFix(bool on);

}  // namespace vq
