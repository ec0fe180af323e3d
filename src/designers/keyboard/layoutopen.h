// Opening the keyboard-layout editor and registering it at start-up, without
// its window's headers (the inspector's editors and the picture's drawing
// types do not mix in one unit).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vq {

class TfmLayout;
class TKbdLayout;
class TReferentItem;

// Opens the editor of layout as an MDI child of the main window, or brings
// the open one to the front; a top-level window when there is no MDI area.
TfmLayout* OpenKbdLayoutEditor(TKbdLayout* layout);
// An open editor driven by a program (the edit station's commands): its
// keyboard's key count; object, or the special input of digit when object
// is null, given to the key of code (false when nothing was given); Save;
// the caption shown on the key of code ("?" when there is no such key).
int KbdLayoutKeyCount(TfmLayout& form);
bool AssignKbdLayoutKey(TfmLayout& form, int32_t code, TReferentItem* object, int digit);
bool SaveKbdLayout(TfmLayout& form);
std::string KbdLayoutKeyCaption(TfmLayout& form, int32_t code);
// The folder below which the drivers' "KBDDLL" lies (set at start-up).
std::string KbdLayoutStartFolder();
// Registers a layout's "Keys" row, which opens the editor, and the key
// editors; startFolder answers the folder that holds "KBDDLL". At start-up.
void InstallKeyboardLayoutEditor(std::function<std::string()> startFolder);

}  // namespace vq
