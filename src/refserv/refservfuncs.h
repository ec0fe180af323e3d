// The reference-server functions of the manager's catalogue beyond the login:
// loading checks, polled events, data-language files, versions, the
// employee's restaurant, and the commands whose subsystems this server does
// not have, which refuse with error 5112 naming what is missing. Each checks
// the session user first: the privilege the menu item carries, or a login.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

class TServerEventJournal;
struct tErrorDescr;

// 5112 for a subsystem this server lacks, 5113 for a missing item, 221
// without the right to change, 5114 for an unreadable request.
extern tErrorDescr eNotAvailable;
extern tErrorDescr eNoEmployee;
extern tErrorDescr eNoViewRight;
extern tErrorDescr eNoUpdateRight;
extern tErrorDescr eBadRequest;

struct TRefServFuncSettings {
  std::string MainDataDict;  // files of the data-language dictionaries, may be empty
  std::string AltDataDict;
  std::string DatabaseText;  // "References DB" of the version list
  std::string DataFolder;    // the private store of histories and card codes
};

// Privileges of the menu items behind the commands.
inline constexpr std::int32_t kPrivBackupRestore = 83;
inline constexpr std::int32_t kPrivExports = 75;
inline constexpr std::int32_t kPrivCubes = 70;
inline constexpr std::int32_t kPrivScheduleSync = 132;
inline constexpr std::int32_t kPrivCostImport = 76;

void RegisterCatalogueFunctions(const TRefServFuncSettings& settings, TServerEventJournal* journal);

}  // namespace vq
