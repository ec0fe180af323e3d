// The instance's "Form" row for the receipt demo test, apart from it (the
// inspector's editors and the cash-screen drawing types do not mix in one unit).
#include "domain/screenforms.h"
#include "inspector/designeditors.h"

namespace vq::test {

bool EditFormRow(TVQ7FormDetail* detail) {
  TFormLayoutEditor row(nullptr, 1, nullptr);
  row.SetPropEntry(0, detail, detail->ClassType()->FindProperty("Form"));
  try {
    row.Edit(false);
    return true;
  } catch (const EPropertyUnchanged&) {
    return false;
  }
}

}  // namespace vq::test
