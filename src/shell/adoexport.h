// "Export To Other DB": the options of the data export settings, the
// operation word they send to the reference server and the steps of the
// export ("RefExportQDB2SQL" per database, then the follow-up steps), as data
// the settings form runs one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

}  // namespace vq
