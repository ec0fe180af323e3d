// The reference server's remote functions that the manager station calls,
// with the time-outs and fixed argument values the callers use: one list of
// names for the manager, the loader and the server (src/refserv).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vq {

inline constexpr const char* kRefDoUserLogin = "RefDoUserLogin";
// The challenge the login and the password change answer (logindigest.h).
inline constexpr const char* kRefLoginChallenge = "RefLoginChallenge";
inline constexpr const char* kRefGetManUserInfo = "RefGetManUserInfo";
// (station) -> the name of the user logged in on that station ("" for none).
inline constexpr const char* kRefGetStationUser = "RefGetStationUser";
inline constexpr const char* kRefLoadManagerIniFile = "RefLoadManagerIniFile";
inline constexpr const char* kRefSaveManagerIniFile = "RefSaveManagerIniFile";
inline constexpr const char* kRefTemplatesFileOperation = "RefTemplatesFileOperation";
inline constexpr const char* kRefSetEmpPassword = "RefSetEmpPassword";
// (collection number, or name) -> can load (true; a refusal raises), read-only:
// what the server answers with the collection's data, for a station that
// loads its copy from elsewhere (DB sync).
inline constexpr const char* kRefCanLoadCollection = "RefCanLoadCollection";
inline constexpr const char* kRefCanLoadCollectionStrName = "RefCanLoadCollectionStrName";
inline constexpr const char* kRefGetEventsFrom = "RefGetEventsFrom";
// The login's fetch of several collections per call (see RegisterCatalogueFunctions).
inline constexpr const char* kRefGetCollections = "RefGetCollections";
inline constexpr const char* kRPCGetManVersions = "RPCGetManVersions";
inline constexpr const char* kRPCGetPriceCalcQueueSize = "RPCGetPriceCalcQueueSize";
inline constexpr const char* kRefRecalcAllPrices = "RefRecalcAllPrices";
inline constexpr const char* kRefRecalcCubes = "RefRecalcCubes";
inline constexpr const char* kRefSwitchMidServers = "RefSwitchMidServers";
inline constexpr const char* kRefImportMenuFromFile = "RefImportMenuFromFile";
inline constexpr const char* kRPCSetEmployeeRest = "RPCSetEmployeeRest";
inline constexpr const char* kRefGetItemHistory = "RefGetItemHistory";
inline constexpr const char* kRefExportQDB2SQL = "RefExportQDB2SQL";
inline constexpr const char* kRefFileOperation = "RefFileOperation";
inline constexpr const char* kRPCRefGetPrefix = "RPCRefGet";  // + book name
inline constexpr const char* kRPCRefGetSalesData = "RPCRefGetSalesData";
inline constexpr const char* kRefImportCB4CostType = "RefImportCB4CostType";
inline constexpr const char* kRefImportCB5CostType = "RefImportCB5CostType";
inline constexpr const char* kRefImportCB5GetDepartList = "RefImportCB5GetDepartList";
inline constexpr const char* kRefBackupRestore = "RefBackupRestore";
// Its first argument: a backup, a restore of the file the connection
// uploaded, or what that restore would replace (the restore's answer, nothing done).
enum : int32_t { kBackupProcess = 0, kRestoreProcess = 1, kRestorePreview = 2 };
// The manager's connection check: answers nothing, at once.
inline constexpr const char* kRPCPing = "RPCPing";
// Start (station, local IPv4 address text) and stop (station) of a cash
// station's screen stream to the manager.
inline constexpr const char* kRPCRefSrvRequestCashSpy = "RPCRefSrvRequestCashSpy";

// Every fixed name above, for the server's registration checks.
inline constexpr std::array<std::string_view, 27> kRefServerFunctions = {
    kRefDoUserLogin,           kRefLoginChallenge,     kRefGetManUserInfo,
    kRefLoadManagerIniFile,    kRefSaveManagerIniFile, kRefTemplatesFileOperation,
    kRefSetEmpPassword,        kRefCanLoadCollection,  kRefCanLoadCollectionStrName,
    kRefGetEventsFrom,         kRefGetCollections,     kRPCGetManVersions,
    kRPCGetPriceCalcQueueSize, kRefRecalcAllPrices,    kRefRecalcCubes,
    kRefSwitchMidServers,      kRPCSetEmployeeRest,    kRefGetItemHistory,
    kRefExportQDB2SQL,         kRefFileOperation,      kRPCRefGetSalesData,
    kRefImportCB4CostType,     kRefImportCB5CostType,  kRefImportCB5GetDepartList,
    kRefBackupRestore,         kRefGetStationUser,     kRPCRefSrvRequestCashSpy};

// Calls whose arguments a trace must never show (passwords, digests, keys).
bool IsSecretCall(std::string_view function);

// Time-outs of the manager's calls, in milliseconds.
inline constexpr std::int32_t kLoginExtraTimeout = 5000;  // added to ShortTimeout
inline constexpr std::int32_t kServerIniTimeout = 300000;
inline constexpr std::int32_t kUserInfoTimeout = 300000;
inline constexpr std::int32_t kSetPasswordTimeout = 300000;
inline constexpr std::int32_t kCashSpyRequestTimeout = 300000;

}  // namespace vq
