// The identity of the account that runs the program and the look-up of a
// named account, on the POSIX account database: the security identifier of
// an account is "S-1-22-1-<uid>" (the form Unix accounts take in mixed
// networks). Accounts are looked up on this system only: the system name
// and the domain are empty or this host's name. All operations are
// class-level.
#pragma once

#include <string>

namespace vq {

class TWindowsAuth {
 public:
  // The account database is always there: true.
  static bool Load();
  static std::string SidOfUid(unsigned long uid);
  // The SID of the effective user.
  static bool GetCurrentUserSid(std::string& sid);
  static bool GetCurrentUserName(std::string& name);
  // The account "domain\user" on the system: its SID, and the domain the
  // account belongs to (this host's name). An unknown account raises
  // EOSError with the system's text; another system or domain raises
  // "not available on this platform".
  static bool LookupAccountSid(const std::string& systemName, const std::string& userName, std::string& sid,
                               std::string& domain);
  // The user name qualified by the domain: unchanged without a domain or
  // when it names that domain already; a name of another domain raises.
  static std::string MakeUserName(const std::string& domain, const std::string& userName);
  static std::string HostName();
};

}  // namespace vq
