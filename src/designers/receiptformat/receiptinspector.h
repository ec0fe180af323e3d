// The object inspector pane of the receipt-format designer, kept apart from
// the format headers (the inspector's editors and the cash-screen drawing
// types do not mix in one unit): the format panel shows only its colour
// schemes and width, a line hides its alignment and keeps its left edge;
// field names and formats are typed with a data language's keyboard.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vq {

class TObject;
class TUserDialogs;

class TReceiptInspector {
 public:
  // isPanel and isLine classify an inspected object; changed hears every
  // edit. Its rows ask through dialogs (the designer's).
  TReceiptInspector(TUserDialogs& dialogs, QWidget* parent, std::function<bool(TObject*)> isPanel, std::function<bool(TObject*)> isLine,
                    std::function<void()> changed);
  ~TReceiptInspector();
  QWidget* Widget() const;
  void Inspect(const std::vector<TObject*>& objects);
  void Refresh();
  // Whether a row of that property is shown, and may be edited, for the inspected objects.
  bool Shows(const std::string& propName) const;
  bool Edits(const std::string& propName) const;
  // The keyboard an edit of the property switches to: 3 (a data language's)
  // for "FieldName" and "Format", else 1 (the main language's).
  static int KeyboardModeFor(const std::string& propName);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vq
