// The system parameters editor: values and exceptions of the parameters
// delivered with the system, grouped in their hierarchy. GUI thread only.
#pragma once

#include <string>
#include <string_view>

#include "refedit/window/refeditreg.h"

namespace vq {

class TvqPropertyEditor;
class TParameter;

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindParametersEditorForm(std::string_view name);

// The help line of a parameter's row: for one edited parameter or
// exception and a value, "Comment" or "AltComment" row, the parameter's
// comment in the active data language ("Comment" and "AltComment" rows
// always their own); false (help untouched) otherwise.
bool ParameterRowHelp(TvqPropertyEditor* editor, bool altLanguage, std::string& help);

}  // namespace vq
