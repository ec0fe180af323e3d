// Opening the cash-station form designer on a form instance, the instances'
// font-charset operations, and registering the designer at start-up, without
// the designer's headers (the inspector's editors and the cash-screen drawing
// types do not mix in one unit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq {

class TVQ7FormDetail;

// Design option bits of the notes designer (2 to 7).
inline constexpr unsigned kNotesDesignOptions = 0xFC;

// The form instance's "Form" text in the designer window of its kind: true
// and the new text when confirmed on an instance that is not read-only.
bool EditFormInstance(TVQ7FormDetail* detail, std::string& text, bool readOnly, unsigned designOptions);
// Whether every font charset of the instance's form is allowed; true when the form can not be loaded (logged).
bool CheckFormCharsets(TVQ7FormDetail* detail, const std::vector<std::uint8_t>& allowed);
// Every font charset of the instance's form becomes the first value; the form is stored.
void SetFormCharset(TVQ7FormDetail* detail, const std::vector<std::uint8_t>& charsets);
// Whether the form holds charsets other than the default one and the main
// language's; with replace they become the default one (the auto-translate check).
bool FormHasForeignCharsets(TVQ7FormDetail* detail, bool replace);

// The cash-screen components' colour rows in the designers' inspectors name
// the no-colour value as the colour editor does. Every designer's start-up
// calls it; once is enough.
void RegisterScreenColourRows();

// Registers the designer with the inspector's form-layout rows (forms and
// sticky notes), the store of their texts and the charset check. At start-up.
void InstallFormDesigner();

}  // namespace vq
