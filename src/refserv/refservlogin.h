// The login and the server-kept manager settings of the reference server:
// "RefLoginChallenge" hands a connection a one-use challenge, and
// "RefDoUserLogin" checks the client's version and its proof of the password
// against the salted digest kept in the data folder's users.ini (an old
// unsalted digest still serves, and is replaced at its next login), and binds
// the user to the calling connection; "RefGetManUserInfo", "RefSetEmpPassword",
// "RefLoadManagerIniFile", "RefSaveManagerIniFile" and
// "RefTemplatesFileOperation" serve only a station whose user logged in.
// A user's privileges and rights are those of the role of the employee of
// the same ident (an administrator holds all); they are read on each check,
// so a role edited meanwhile counts at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kernel/netkernel.h"

namespace vq {

class TManUserInfo;

inline constexpr const char* kMinManagerVersion = "7.6.3.0";
inline constexpr const char* kUsersFileName = "users.ini";
// A privilege (or right) number no role holds: what needs it is the
// administrators' alone.
inline constexpr std::int32_t kAdministratorsOnly = -1;

struct TServerUser {
  std::int32_t Ident = 0;
  std::string Name;
  std::int32_t Role = 0;
  bool Admin = false;
  // The connection of the login (TNetKernel::CurrentRPCConnection).
  std::uint64_t Connection = 0;
  // The station the login came from (upper case).
  std::string Station;
};

// Registers the functions above over dataFolder (users.ini and the manini
// folder of settings files), and the station kernel's rights check. Sessions
// start empty.
void RegisterLoginFunctions(const std::string& dataFolder);
// The name of the user logged in on station; empty when none is.
std::string StationUserName(const std::string& station);
// Forgets the logged-in stations.
void ClearLoginSessions();

// Whether a user logged in on that connection (safe on any thread: the
// kernel's call screen asks it on the network thread).
bool ConnectionHasSession(std::uint64_t connection);
// The reference server's call screen: a call of any function but the login,
// the connection check and the common ones every station answers, from a
// connection without a login, is refused as the function itself would refuse
// it; then the screen of every server (unknown function, missing right).
std::optional<TNetErrorInfo> ScreenRefServCall(const TNetKernel& kernel, const TNetScreenedCall& call);
// The user logged in on the station whose call is being served; a call
// from a station without a login is refused with the kernel's rights error.
TServerUser SessionUser();
// The session user's record with the privileges and rights granted.
void FillUserInfo(const TServerUser& user, TManUserInfo& info);
// Refuses (610) unless the session user holds privilege (0: any logged-in
// user, kAdministratorsOnly: administrators only).
TServerUser CheckSessionPrivilege(std::int32_t privilege);
// Whether the session user holds the privilege (0: always). A collection's
// view, update, child and delete rights are privilege numbers, as the
// manager station tests them.
bool SessionUserHasPrivilege(std::int32_t privilege);

// Adds (or replaces) a user in dataFolder's users.ini with the salted digest
// of password and the role that grants the user's privileges when the server
// holds no employee of that ident; the password itself is not kept.
void WriteServerUser(const std::string& dataFolder, std::int32_t ident, const std::string& name,
                     const std::string& password, bool administrator, std::int32_t role);
// The login of the user of that ident (made under name when users.ini has
// none) takes the salted digest of password.
void SetServerUserPassword(std::int32_t ident, const std::string& name, const std::string& password);
// Whether users.ini marks the user of that ident an administrator.
bool ServerUserIsAdmin(std::int32_t ident);

}  // namespace vq
