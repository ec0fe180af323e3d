#include "shell/adoexport.h"

namespace vq {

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

}  // namespace vq
