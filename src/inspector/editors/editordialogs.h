// The dialogs the property editors open in the running program: the string
// form, the UTF-8 string form, the string list dialog, the colour dialog and
// the picture dialog. The editors run them through the program's dialogs
// (RunModal), so tests and unattended programs answer for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace vq {

struct TvqPictureDialogData;
class TUserDialogs;

// Each runs its dialog modally over the active window; true on OK.
bool ExecStringForm(const std::string& caption, std::string& text, int maxLength, bool readOnly);
bool ExecUTF8StringForm(const std::string& caption, std::string& text, int maxLength, const std::string& font,
                        bool readOnly);
bool ExecStringListDialog(const std::string& caption, std::string& lines);
// The colour is a window-layer colour (red in the low byte); the custom
// colours are 16 texts of such colours in hexadecimal ("FFFFFF"), read into
// the dialog's custom slots and written back whatever the answer.
bool ExecColorDialog(std::int32_t& colour, std::vector<std::string>& customColours);
// The picture dialog asks for its file through dialogs (the row's that opens it).
bool ExecPictureDialog(TvqPictureDialogData& data, TUserDialogs& dialogs);

}  // namespace vq
