// The language the keyboard layout editor's inspector switches the keyboard
// to before a value is edited. Apart from layoutedit.h: the inspector's
// editor headers and the canvas headers cannot meet in one unit.
#pragma once

#include <string>

namespace vq {

class TvqPropertyEditor;

// The data language a value of a key or the layout is typed in, numbered as
// the keyboard switch takes it (1 the main language, 2 the alternative): a
// choice from a user list follows the data language in use, the alternative
// name is typed in the alternative language, every other value in the main one.
int KbdPropEditLanguage(const std::string& propName, bool userList);
int KbdPropEditLanguage(TvqPropertyEditor& editor);

}  // namespace vq
