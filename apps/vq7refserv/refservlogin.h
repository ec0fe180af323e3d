// The login and the server-kept manager settings of the reference server:
// "RefDoUserLogin" checks the client's version and the password against the
// digest kept in the data folder's users.ini, and binds the user to the
// calling station; "RefGetManUserInfo", "RefLoadManagerIniFile",
// "RefSaveManagerIniFile" and "RefTemplatesFileOperation" serve only a
// station whose user logged in.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

inline constexpr const char* kRefServerVersion = "7.6.5.459";
inline constexpr const char* kMinManagerVersion = "7.6.3.0";
inline constexpr const char* kUsersFileName = "users.ini";

// Registers the functions above over dataFolder (users.ini and the manini
// folder of settings files). Sessions start empty.
void RegisterLoginFunctions(const std::string& dataFolder);
// Forgets the logged-in stations.
void ClearLoginSessions();

// Adds (or replaces) a user in dataFolder's users.ini with the digest of
// password; the password itself is not kept.
void WriteServerUser(const std::string& dataFolder, std::int32_t ident, const std::string& name,
                     const std::string& password, bool administrator);

}  // namespace vq
