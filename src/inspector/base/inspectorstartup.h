// The start-up wiring of property editing: the standard and scalar editors
// registered and the aliases' language taken from the active dictionary.
// The editors' dialogs (editordialogs.h) run through the program's dialogs,
// and what they read of the reference data comes through the inspector data
// (inspectordata.h); neither needs wiring. The program's start-up routine
// calls it once.
#pragma once

namespace vq {

// Idempotent.
void InstallPropertyEditing();

// The program's ini option "UseItalicFontFix" for object grids made from
// now on: a blank after the text of italic cells (off until set).
void SetObjectGridItalicFontFix(bool on);

}  // namespace vq
