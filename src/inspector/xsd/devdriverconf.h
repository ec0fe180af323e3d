// The configuration document of a device driver, described by the XML
// Schema its library carries as the RCDATA resource "DEVICECONFIGV01XSD":
// read as data from the library file (never loaded for it), an older flat
// configuration converted, the library's upgrade step run through a hook,
// then edited in the schema-described settings item, or as raw XML text
// when the schema is missing or does not fit. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/values/stdtypes.h"
#include "domain/stations/driverprops.h"
#include "inspector/editors/stdeditors.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

class TDeviceDriver;

inline constexpr const char* kDeviceConfigResource = "DEVICECONFIGV01XSD";

// The schema text of a driver library in folder (its file-name part only);
// empty when the file or the resource is missing or broken.
std::string ReadDriverSchema(const std::string& folder, const std::string& libraryName);

// Whether the configuration is edited as raw text; an old flat
// configuration (DriverParameters) is converted in place first.
bool ChooseRawEditing(const std::string& schema, std::string& config);
// The old flat form in the schema's shape; raises with the reason.
std::string ConvertOldConfiguration(const std::string& schema, const std::string& config);

// The library's entry "UpgradeXMLParams"(config, buffer, size): 304 and the
// size needed for a null buffer, 0 after filling a buffer of that size.
using TUpgradeXMLParams = int32_t (*)(const char* config, char* buffer, int32_t* size);
// The largest upgraded configuration taken from a library.
inline constexpr int32_t kMaxUpgradeBuffer = 16 << 20;
// Runs the handshake with an entry, writing its log lines; config becomes
// the upgraded text on success (read no further than the announced size).
void RunUpgradeHandshake(TUpgradeXMLParams entry, std::string& config);

// The upgrade of a configuration by its library (full file name). The
// default runs no library code: it logs the start and "upgrade function not
// found in driver" for an existing file, nothing for a missing one.
void DefaultUpgradeDriverConfig(const std::string& libraryFile, std::string& config);
// An upgrade that calls the library's entry: only for a library inside one
// of the program's folders (programFolder and below); others take the
// not-found path.
void NativeUpgradeDriverConfig(const std::string& programFolder, const std::string& libraryFile, std::string& config);

// The folder of the driver libraries (default: "drivers" beside the program).
std::string DriversFolder();
void SetDriversFolder(const std::string& folder);

// Edits a configuration document for a library (its name as the driver
// names it) and a dialog caption: schema editing after the upgrade step, or
// raw text. Cancel raises EPropertyUnchanged; otherwise config is the result.
void EditDriverConfigDocument(TUserDialogs& dialogs, const std::string& libraryName, const std::string& caption,
                              std::string& config);

// The editing of a driver's configuration document: false when it
// declines (the base editor's text form takes over), true when it ended
// (stored or cancelled: cancelled raises EPropertyUnchanged).
bool EditDeviceDriverConfig(TUserDialogs& dialogs, TDeviceDriver& driver);

class TPropEditDeviceDriverDeviceConfigV1 : public TvqStringPropertyWithFormEdit {
  VQ_PROPERTY_EDITOR(TPropEditDeviceDriverDeviceConfigV1, TvqStringPropertyWithFormEdit);
  bool GetAttribute(int attribute) override;
  int GetEditLimit() override { return 0; }
  void ButtonClick(TEditInfo& info) override;
};

// The byte-sequence form: the text in and out, true for OK. It runs
// HexSequenceEditHook, which the designers set at start-up; unset, there is
// no form and nothing changes. The form asks through dialogs (the row's).
bool DefaultHexSequenceEdit(std::string& text, TUserDialogs& dialogs);
// The hook's default: logs that no form is installed, answers Cancel.
bool NoHexSequenceForm(std::string& text, TUserDialogs& dialogs);
inline Hook<bool(std::string& text, TUserDialogs& dialogs)> HexSequenceEditHook{&NoHexSequenceForm};
inline const TRequiredHook kHexSequenceEditRequired{"HexSequenceEditHook", HexSequenceEditHook};

class TPropEditCommonHEXSequence : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPropEditCommonHEXSequence, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  // OK stores the form's text; Cancel ends the edit unchanged.
  void ButtonClick(TEditInfo& info) override;
};

void RegisterDeviceDriverConfigEditor();

}  // namespace vq
