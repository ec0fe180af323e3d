#include "shell/exchange/adoexport.h"

#include <optional>

#include "shell/exchange/adoaliases.h"

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "domain/model/itemsof.h"
#include "domain/olap/extbases.h"
#include "kernel/programcontext.h"
#include "refedit/wait/waitservices.h"
#include "refs/items/refcollection.h"
#include "refs/server/serverfuncs.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/dialogs.h"

namespace vq {

VQ_BEGIN_CLASS(TADOexportSettings)
VQ_PROP(ADOBaseSett, &Self::GetADOBaseSett, &Self::SetADOBaseSett);
VQ_PROP(ADOBaseUser, &Self::GetADOBaseUser, &Self::SetADOBaseUser);
VQ_PROP(ADOBasePass, &Self::GetADOBasePass, &Self::SetADOBasePass);
VQ_PROP(ExportVQ7db, &Self::GetExportVQ7db, &Self::SetExportVQ7db);
VQ_PROP(ExportCHKdb, &Self::GetExportCHKdb, &Self::SetExportCHKdb);
VQ_PROP(ExportLOGdb, &Self::GetExportLOGdb, &Self::SetExportLOGdb);
VQ_PROP(Description, &Self::GetDescription, &Self::SetDescription);
VQ_PROP(StructureOnly, &Self::GetStructureOnly, &Self::SetStructureOnly);
VQ_PROP(ConfigureParameters, &Self::GetConfigureParameters, &Self::SetConfigureParameters);
VQ_PROP(CreateVQObjects, &Self::GetCreateVQObjects, &Self::SetCreateVQObjects);
VQ_PROP(ADOTableCopyMode, &Self::GetADOTableCopyMode, &Self::SetADOTableCopyMode);
VQ_END_CLASS

namespace {

constexpr int32_t kADOExportTimeout = 172800000;

tErrorDescr eNoADOBase{.Code = 5175, .Raise = 1, .NoLastError = 1, .Format = "The value of \"%s\" is not set"};

}  // namespace

uint8_t EffectiveADOOptions(uint8_t options, int32_t rootConfig) {
  return rootConfig == -1 ? uint8_t(options & ~(adoConfigureParameters | adoCreateVQObjects)) : options;
}

int32_t ADOExportOperationWord(uint8_t options, int32_t rootConfig) {
  int32_t word = 0;
  if (options & adoStructureOnly) word |= 1;
  if (options & adoDescription) word |= 32;
  if (!(options & adoTableCopyMode)) word |= 1024;
  if (rootConfig == -1) word |= kADONoRootWord;
  return word;
}

TADOExportStep ADOConnectionTestStep() { return {"Checking DB connection...", "", 0}; }

std::vector<TADOExportStep> ADOExportSteps(uint8_t options, int32_t rootConfig) {
  options = EffectiveADOOptions(options, rootConfig);
  const int32_t word = ADOExportOperationWord(options, rootConfig);
  std::vector<TADOExportStep> steps;
  if (options & adoExportVQ7db) steps.push_back({"Exporting references DB...", "vq7", word});
  if (options & adoExportCHKdb) steps.push_back({"Exporting checks DB...", "CheckBase", word});
  if (options & adoExportLOGdb) steps.push_back({"Exporting logbook DB...", "vq7log", word});
  if (options & adoCreateVQObjects) steps.push_back({"Creating Tessary objects...", "", kADOCreateObjectsWord});
  if (options & adoConfigureParameters)
    steps.push_back({"Configuring Tessary parameters...", "", kADOConfigureParametersWord});
  return steps;
}

void CallADOExport(int32_t config, const std::string& user, const std::string& password, const std::string& baseName,
                   int32_t word) {
  TRPCResults results;
  if (!RPCExecVarRec(RefServerName, kRefExportQDB2SQL,
                     {TVarRec(config), TVarRec(user), TVarRec(password), TVarRec(baseName), TVarRec(word)}, results,
                     kADOExportTimeout))
    throw EReferentException(RefServerName);
}

void DefaultADOExportRunStep(const std::string& message, const std::function<void()>& step) {
  RunWithWaitWindow(step, message, {});
}

TADOexportSettings::TADOexportSettings() {
  Caption = "Data Export Settings";
  AddAction("CheckADOLink", "Test", [this] { CheckLink(); });
  AddAction("Okay", "", [this] { Export(); });
}

void TADOexportSettings::SetADOBaseSett(TLinkToExtBaseConfigNoPresets value) {
  if (value.Value() != baseSett_.Value()) tested_ = false;
  baseSett_ = value;
}

void TADOexportSettings::SetADOBaseUser(const std::string& value) {
  if (value != user_) tested_ = false;
  user_ = value;
}

void TADOexportSettings::SetADOBasePass(const TPasswordString& value) {
  if (value.Value() != password_.Value()) tested_ = false;
  password_ = value;
}

int32_t TADOexportSettings::RootConfig() const {
  if (baseSett_.Value() == 0) return -1;
  auto* config = RefItemOf<TExtBaseConfig>(kExtBaseConfigsRefNo, baseSett_.Value());
  TExtBaseConfig* root = config ? config->GetRoot() : nullptr;
  return root ? root->GetIdent() : -1;
}

void TADOexportSettings::EditProperty(const std::string& name, bool& allowEdit) {
  if (SameText(name, "ADOBasePass")) allowEdit = false;
}

void TADOexportSettings::ShowProperty(const std::string& name, bool& allowShow) {
  TSettingsItem::ShowProperty(name, allowShow);
  if ((SameText(name, "ConfigureParameters") || SameText(name, "CreateVQObjects")) && RootConfig() == -1)
    allowShow = false;
}

void TADOexportSettings::AllowEmptyProperty(const std::string& name, bool& allow) {
  if (SameText(name, "ADOBaseSett")) allow = false;
}

void TADOexportSettings::RunStep(const TADOExportStep& step) {
  if (baseSett_.Value() == 0) ProcessErrorDescr(eNoADOBase, {TVarRec(std::string("ADOBaseSett"))});
  const int32_t config = baseSett_.Value();
  const std::string user = user_, password = password_.Value();
  // The server comments the columns from the captions sent ahead.
  std::optional<TExportDescriptions> descriptions;
  if (step.Word & 32) descriptions.emplace(step.BaseName);
  ADOExportRunStepHook(Translate(step.Message), [&] {
    if (descriptions) descriptions->Upload();
    ADOExportCallHook(config, user, password, step.BaseName, step.Word);
  });
}

void TADOexportSettings::CheckLink() {
  tested_ = false;
  RunStep(ADOConnectionTestStep());
  tested_ = true;
}

void TADOexportSettings::Export() {
  for (const TADOExportStep& step : ADOExportSteps(options_, RootConfig())) RunStep(step);
  ProgramDialogs().ShowMessage(TMessageKind::Information, Translate("Export completed successfully."));
}

}  // namespace vq
