// What the price formula editor does, without its window: the lists of
// price types, constants and functions a formula of one kind may use, the
// captions that stand for their stored keys while editing ("Price12" for
// "P3"), simple and extended mode, the check and the stored text.
// GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vq {

class TPriceScript;
class TReferentItem;

// One entry of the price or constant list.
struct TFormulaListItem {
  std::string Caption;  // kind prefix and code: "Price12"
  std::string Detail;   // "<name> (<kind caption>)"
  std::string Key;      // kind letter and ident: "P3"
  TReferentItem* Item = nullptr;
};

class TPriceFormulaModel {
 public:
  // The edited price type, formula and the formula's kind (a TFormulaRef
  // value); all 0 when formulas of several types or kinds are edited.
  TPriceFormulaModel(int32_t priceType, int32_t formula, int kind);
  ~TPriceFormulaModel();

  static constexpr const char* kShortNotation = "{(*#ShortNotation#*)}";
  // The reference kinds offered to a formula of that kind, in TFormulaRef order.
  static std::vector<int> OfferedKinds(int kind);
  // A text longer than 5 characters starting with "begin" and a blank or CR
  // stays; any other becomes "begin\r\n" + text + "\r\nend.".
  static std::string WrapBeginEnd(const std::string& text);

  // Fills the lists; while showAvailable, price types whose formula of this
  // kind already refers to the edited type are left out.
  void RefreshLists();
  bool ShowAvailable = false;
  const std::vector<TFormulaListItem>& Prices() const { return prices_; }
  const std::vector<TFormulaListItem>& Consts() const { return consts_; }
  // The price language's functions: name and declaration.
  std::vector<std::pair<std::string, std::string>> Functions() const;
  // "Price" and every caption of the lists: the highlighter's "KeyWords".
  std::vector<std::string> KeyWords() const;

  // Loads a stored formula: captions for keys, simple mode when it carries
  // the marker (then only the body shows). A formula that does not compile
  // is said so ("Could not compile: %s[%s] %s") and shown as stored.
  void SetFormula(const std::string& stored);
  // The stored text of the editor's formula: keys for captions, checked by
  // the price model; raises "Unknown Variable "%s"", compile errors
  // ("%s[%s] %s") and the model's errors.
  std::string GetFormula();
  // Compile: true with "OK" in Errors, else false with the error's message.
  bool CheckFormula();
  const std::string& Errors() const { return errors_; }
  // OK: a non-empty formula that fails the check raises 591.
  void Accept();

  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  bool Extended() const { return extended_; }
  // Switches modes: to extended wraps the text in begin/end., back removes
  // the first and last lines. Refused (false) while not enabled.
  bool ToggleExtended();
  bool ExtendedEnabled() const;
  // "Simple Mode" in extended mode, "Extended Mode" in simple mode.
  std::string ExtendedCaption() const;

  // Run: the editor's script compiled and with keys for captions, for the
  // test form; raises as GetFormula does.
  std::unique_ptr<TPriceScript> PrepareRun();

 private:
  // The script of the editor's text; raises "%s[%s] %s" when it does not compile.
  std::unique_ptr<TPriceScript> PrepareScript();
  // The text with every variable that is a caption of the lists replaced by its key.
  std::string CaptionsToKeys(TPriceScript& script, std::string text);
  const TFormulaListItem* FindCaption(const std::string& name) const;

  int32_t priceType_;
  int32_t formula_;
  int kind_;
  bool extended_ = false;
  std::string text_;
  std::string errors_;
  std::vector<TFormulaListItem> prices_;
  std::vector<TFormulaListItem> consts_;
  std::map<std::string, const TFormulaListItem*> keys_;  // upper-case key
};

// Replaces every whole identifier equal to from (any case) by to.
std::string ReplaceIdentifier(const std::string& text, const std::string& from, const std::string& to);

}  // namespace vq
