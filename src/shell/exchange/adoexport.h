// "Export To Other DB": the options of the data export settings, the
// operation word they send to the reference server and the steps of the
// export ("RefExportQDB2SQL" per database, then the follow-up steps), and
// the settings item that runs them from the settings form. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/values/vqclass.h"
#include "inspector/settings/settingsitem.h"
#include "refs/items/linktypes.h"
#include "rtl/hook.h"

namespace vq {

// The option bits of the data export settings; default 79.
enum : uint8_t {
  adoExportVQ7db = 1 << 0,
  adoExportCHKdb = 1 << 1,
  adoExportLOGdb = 1 << 2,
  adoDescription = 1 << 3,
  adoStructureOnly = 1 << 4,
  adoConfigureParameters = 1 << 5,
  adoCreateVQObjects = 1 << 6,
  adoTableCopyMode = 1 << 7,
};
inline constexpr uint8_t kADOExportDefaultOptions = 79;
// The follow-up words: create the system's objects, configure its parameters.
inline constexpr int32_t kADOCreateObjectsWord = 256;
inline constexpr int32_t kADOConfigureParametersWord = 128;
// Added to the word when the chosen configuration has no root (-1).
inline constexpr int32_t kADONoRootWord = 6164;

// The options offered for a configuration whose root is rootConfig: without
// a root (-1) the two follow-up options are cleared.
uint8_t EffectiveADOOptions(uint8_t options, int32_t rootConfig);
// The word of the database steps: 1 structure only, 32 descriptions, 1024
// without the table copy mode, and 6164 without a root configuration.
int32_t ADOExportOperationWord(uint8_t options, int32_t rootConfig);

struct TADOExportStep {
  std::string Message;   // the wait window's text, untranslated
  std::string BaseName;  // "vq7", "CheckBase", "vq7log", or "" for the others
  int32_t Word = 0;
};
// The connection test: an empty base name and word 0.
TADOExportStep ADOConnectionTestStep();
// The steps of "Okay" in their order; none when nothing is chosen.
std::vector<TADOExportStep> ADOExportSteps(uint8_t options, int32_t rootConfig);

// "RefExportQDB2SQL" on the reference server (48 hours at most); a failure raises.
void CallADOExport(int32_t config, const std::string& user, const std::string& password, const std::string& baseName,
                   int32_t word);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<void(int32_t config, const std::string& user, const std::string& password, const std::string& baseName,
                 int32_t word)>
    ADOExportCallHook{&CallADOExport};
// Runs one step behind the wait window with its (translated) message.
void DefaultADOExportRunStep(const std::string& message, const std::function<void()>& step);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<void(const std::string& message, const std::function<void()>& step)> ADOExportRunStepHook{
    &DefaultADOExportRunStep};

// "Data Export Settings": the external database configuration, its user and
// password, and the option bits. "Test" (action "CheckADOLink") asks the
// server to connect; OK is allowed only after a test since the last change
// of configuration, user or password. "Okay" runs the export's steps.
class TADOexportSettings : public TSettingsItem {
  VQ_OBJECT(TADOexportSettings, TSettingsItem)

 public:
  TADOexportSettings();
  std::string GetDictionaryPrefix() override { return "configADOExport"; }
  bool CanApply() override { return tested_; }
  void EditProperty(const std::string& name, bool& allowEdit) override;
  void ShowProperty(const std::string& name, bool& allowShow) override;
  void AllowEmptyProperty(const std::string& name, bool& allow) override;

  TLinkToExtBaseConfigNoPresets GetADOBaseSett() const { return baseSett_; }
  void SetADOBaseSett(TLinkToExtBaseConfigNoPresets value);
  std::string GetADOBaseUser() const { return user_; }
  void SetADOBaseUser(const std::string& value);
  TPasswordString GetADOBasePass() const { return password_; }
  void SetADOBasePass(const TPasswordString& value);
  uint8_t Options() const { return options_; }
  void SetOptions(uint8_t options) { options_ = options; }
  bool ConnectionTested() const { return tested_; }
  // The configuration reached through BasedOnConf from the chosen one; -1
  // without a chosen configuration that exists.
  int32_t RootConfig() const;

  // The actions.
  void CheckLink();
  void Export();

#define VQ_ADO_OPTION(Name, Bit)                             \
  bool Get##Name() const { return (options_ & (Bit)) != 0; } \
  void Set##Name(bool on) { options_ = on ? uint8_t(options_ | (Bit)) : uint8_t(options_ & ~(Bit)); }
  VQ_ADO_OPTION(ExportVQ7db, adoExportVQ7db)
  VQ_ADO_OPTION(ExportCHKdb, adoExportCHKdb)
  VQ_ADO_OPTION(ExportLOGdb, adoExportLOGdb)
  VQ_ADO_OPTION(Description, adoDescription)
  VQ_ADO_OPTION(StructureOnly, adoStructureOnly)
  VQ_ADO_OPTION(ConfigureParameters, adoConfigureParameters)
  VQ_ADO_OPTION(CreateVQObjects, adoCreateVQObjects)
  VQ_ADO_OPTION(ADOTableCopyMode, adoTableCopyMode)
#undef VQ_ADO_OPTION

 private:
  void RunStep(const TADOExportStep& step);

  TLinkToExtBaseConfigNoPresets baseSett_{0};
  std::string user_;
  TPasswordString password_;
  uint8_t options_ = kADOExportDefaultOptions;
  bool tested_ = false;
};

}  // namespace vq
