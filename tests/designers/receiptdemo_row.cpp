// The instance's "Form" row and the receipt-format hook for the receipt
// tests, apart from them (the inspector's editors and the cash-screen drawing
// types do not mix in one unit).
#include "domain/halls/screenforms.h"
#include "inspector/domainrows/designeditors.h"
#include "support/currentdialogs.h"

namespace vq::test {

bool EditFormRow(TVQ7FormDetail* detail) {
  TFormLayoutEditor row(nullptr, 1, nullptr);
  row.SetDialogs(test::CurrentProgramDialogs());
  row.SetPropEntry(0, detail, detail->ClassType()->FindProperty("Form"));
  try {
    row.Edit(false);
    return true;
  } catch (const EPropertyUnchanged&) {
    return false;
  }
}

bool ReceiptFormatHookSet() { return EditReceiptFormatHook.IsSet(); }
void ResetReceiptFormatHook() { EditReceiptFormatHook.Reset(); }

}  // namespace vq::test
