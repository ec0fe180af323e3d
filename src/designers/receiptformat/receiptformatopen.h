// Opening the receipt-format designer: a receipt-kind form instance's "Form"
// row and the "Format" row of a check view on a screen form ("[Format]"),
// registered at start-up, without the designer's headers (the inspector's
// editors and the cash-screen drawing types do not mix in one unit).
#pragma once

#include <string>

namespace vq {

class TObject;
class TUserDialogs;
class TVQ7FormDetail;

// The designer on a check view's format text, with the view's receipt kind
// and, when the view lies on a stored form, the form instance it came from:
// true and the new text when confirmed. The designer asks through dialogs.
bool EditCheckViewFormat(TObject* view, std::string& text, TUserDialogs& dialogs);
// The instance's "Form" text in the designer, captioned by its form kind and caption.
bool EditDetailReceiptFormat(TVQ7FormDetail* detail, std::string& text, TUserDialogs& dialogs);

// Sets EditReceiptFormatHook and registers the check view's "Format" row, once.
void InstallReceiptFormatDesigner();

}  // namespace vq
