// The object inspector pane of the selector designer, kept apart from the
// page's headers (the inspector's editors and the cash-screen drawing types
// do not mix in one unit). The designer gives it its rules: which objects
// and rows are shown and editable, what a change means, and the page's two
// names, which appear as rows of their own while the page itself is inspected.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vq {

class TObject;

struct TSelectorInspectorRules {
  std::function<bool(TObject* object, const std::string& propName)> Shows;
  std::function<bool(TObject* object, const std::string& propName)> Editable;
  std::function<void(const std::string& propName, const std::vector<TObject*>& objects)> Changed;
  // The page panel, whose single selection adds the name rows.
  std::function<TObject*()> Page;
  // The current page's name (alternative: its other-language name), and writing it.
  std::function<std::string(bool alternative)> PageName;
  std::function<void(bool alternative, const std::string& name)> SetPageName;
};

class TSelectorInspector {
 public:
  TSelectorInspector(QWidget* parent, TSelectorInspectorRules rules);
  ~TSelectorInspector();
  QWidget* Widget() const;
  void Inspect(const std::vector<TObject*>& objects);
  void SetReadOnly(bool value);
  void Refresh();
  // Builds the rows again, their captions from the active dictionary.
  void Rebuild();
  // Whether a row of that property is shown for the inspected objects.
  bool Shows(const std::string& propName) const;
  // The rows as the inspector model lists them.
  std::string Dump() const;
  // Writes a row's value as the user would (tests).
  bool SetValue(const std::string& propName, const std::string& value);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vq
