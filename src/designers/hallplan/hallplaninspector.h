// The object inspector pane of the hall-plan window, kept apart from the
// map's headers (the inspector's editors and the cash-screen drawing types do
// not mix in one unit): it shows the map panel or a map item, leaves out the
// properties the designer governs itself and reports every change.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace vq {

class TObject;

class THallPlanInspector {
 public:
  THallPlanInspector(QWidget* parent, std::function<void()> changed);
  ~THallPlanInspector();
  QWidget* Widget() const;
  // isItem: a map item rather than the map panel.
  void Inspect(TObject* object, bool isItem);
  void Refresh();
  // Builds the rows again, their captions from the active dictionary.
  void Rebuild();
  // Whether a row of that property is shown for the inspected object.
  bool Shows(const std::string& propName) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vq
