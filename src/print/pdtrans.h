// Translation of layouts between their stored form (system names of datasets
// and fields, typed attribute calls, English aggregate names) and the form
// people edit (captions in the user's language, paths in brackets). The
// designers, the layout scripts and band filters use it. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

class TPDBand;
class TPDContainer;
class TPDDataSet;
class TPDDataSource;
class TPDFieldDef;
class TPDObject;
class TPDReport;

// Flags of one translation.
inline constexpr uint8_t kTranslateScript = 2;   // brackets outside quotes go, paths become attribute calls
inline constexpr uint8_t kTranslateAltLang = 4;  // a memo of the alternative language
inline constexpr uint8_t kTranslateUtf8 = 8;     // bracketed names are UTF-8

// While on, the user form keeps system names (the designer's "System names").
bool& ShowSystemNames();

// A check table: the designer's captions and descriptions of a dataset's fields.
struct TPDCheckTableField {
  std::string Name, Description;
};
struct TPDCheckTable {
  int32_t Ident = 0;
  std::string Name;
  std::vector<TPDCheckTableField> Fields;
};
// The check tables of the reference data; the program installs it.
inline Hook<std::vector<TPDCheckTable>()> CheckTablesHook{[] { return std::vector<TPDCheckTable>{}; }};
// Without it check-table fields have no captions.
inline const TRequiredHook kCheckTablesRequired{"CheckTablesHook", CheckTablesHook, TRequiredOf::AttendedPrograms};

// Translates one reference (a bracket's inside, a list item or a value).
using TPDNameTranslator = std::string (*)(TPDReport& report, TPDObject* object, const std::string& dataSetName,
                                          uint8_t flags, const std::string& reference);

// The translation manager of one report.
class TPDMaketTranslateManager {
 public:
  TPDMaketTranslateManager(TPDReport& report, uint8_t flags);
  virtual ~TPDMaketTranslateManager() = default;

  TPDReport* GetReport() const { return report_; }
  uint8_t Flags() const { return flags_; }
  // The whole report into the user form, and back.
  void ReportToUser();
  void ReportToSystem();
  // One text of a layout object.
  std::string TextToUser(TPDObject* object, const std::string& text);
  std::string TextToSystem(TPDObject* object, const std::string& text);
  std::string ScriptToSystem(TPDObject* object, const std::string& text);
  // Every bracketed reference of text through the translator.
  virtual std::string TranslateText(TPDObject* object, uint8_t flags, TPDNameTranslator translator,
                                    const std::string& text);

 private:
  TPDReport* report_;
  uint8_t flags_;
};

// The report's manager, made with these flags when it has none (naming the
// fields of its data source); it stays until released.
std::shared_ptr<TPDMaketTranslateManager> GetMaketTranslateManager(TPDReport& report, uint8_t flags);
void ReleaseTranslateManager(const TPDReport& report);

// Sets UserName and Desc of every field from the check tables, the
// properties of the referenced classes or the translated captions.
void NameFieldDefs(TPDDataSource& source);
// Forgets the property captions read per class and dictionary.
void ClearMaketTranslationCaches();

std::string GetFieldDefDisplayName(const TPDFieldDef& field);
std::string GetDataSetDisplayName(const TPDDataSet& dataSet);
std::string DataSetNameToUser(TPDReport& report, const std::string& name);
std::string DataSetNameToSystem(TPDReport& report, const std::string& name);
std::string FieldRefToUser(TPDReport& report, TPDDataSet* dataSet, const std::string& name);
std::string FieldRefToSystem(TPDReport& report, TPDDataSet* dataSet, const std::string& name);

std::string NameToUser(TPDReport& report, TPDObject* object, const std::string& dataSetName, uint8_t flags,
                       const std::string& reference);
std::string NameToSystem(TPDReport& report, TPDObject* object, const std::string& dataSetName, uint8_t flags,
                         const std::string& reference);
// Each operand of left-to-right arithmetic; text without operators unchanged.
std::string TranslateExpression(TPDReport& report, const std::string& text, TPDObject* object, uint8_t flags,
                                TPDNameTranslator translator);
// Each ";"-separated item of a list.
std::string ListToUser(TPDContainer* container, const std::string& text);
std::string ListToSystem(TPDContainer* container, const std::string& text);
// A property path in user form ("Dish.Категория.Name") in system form.
std::string AttrPathToSystem(TPDReport& report, const std::string& path);

// The filter script of a band: the conditions, in parentheses, joined by
// " and " into Filter; statements stay statements; empty gives empty.
std::string FilterToScript(TPDObject* object, const std::string& filterText);

}  // namespace vq
