#include "core/security/windowsauth.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

namespace {

// The passwd record of uid or name; false when there is none.
bool FindAccount(const char* name, uid_t uid, passwd& record, std::vector<char>& buffer, int& error) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  buffer.assign(size > 0 ? static_cast<std::size_t>(size) : 16384u, '\0');
  passwd* found = nullptr;
  for (;;) {
    error = name ? getpwnam_r(name, &record, buffer.data(), buffer.size(), &found)
                 : getpwuid_r(uid, &record, buffer.data(), buffer.size(), &found);
    if (error != ERANGE || buffer.size() > (1u << 20)) break;
    buffer.resize(buffer.size() * 2);
  }
  return error == 0 && found != nullptr;
}

[[noreturn]] void NotHere(const std::string& what) {
  throw EOSError("Accounts of " + what + " are not available on this platform");
}

}  // namespace

bool TWindowsAuth::Load() { return true; }

std::string TWindowsAuth::SidOfUid(unsigned long uid) { return "S-1-22-1-" + std::to_string(uid); }

std::string TWindowsAuth::HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool TWindowsAuth::GetCurrentUserSid(std::string& sid) {
  sid = SidOfUid(geteuid());
  return true;
}

bool TWindowsAuth::GetCurrentUserName(std::string& name) {
  passwd record{};
  std::vector<char> buffer;
  int error = 0;
  if (!FindAccount(nullptr, geteuid(), record, buffer, error)) return false;
  name = record.pw_name;
  return true;
}

std::string TWindowsAuth::MakeUserName(const std::string& domain, const std::string& userName) {
  if (domain.empty()) return userName;
  if (userName.size() > domain.size() && SameText(userName.substr(0, domain.size()), domain) &&
      userName[domain.size()] == '\\')
    return userName;
  if (userName.find('\\') != std::string::npos)
    throw Exception("TWindowsAuth.makeUserName: illegal username specified");
  return domain + "\\" + userName;
}

bool TWindowsAuth::LookupAccountSid(const std::string& systemName, const std::string& userName, std::string& sid,
                                    std::string& domain) {
  const std::string host = HostName();
  if (!systemName.empty() && !SameText(systemName, host)) NotHere("system " + systemName);
  std::string name = MakeUserName(domain, userName);
  if (const std::size_t slash = name.find('\\'); slash != std::string::npos) {
    if (!SameText(name.substr(0, slash), host)) NotHere("domain " + name.substr(0, slash));
    name = name.substr(slash + 1);
  }
  passwd record{};
  std::vector<char> buffer;
  int error = 0;
  if (!FindAccount(name.c_str(), 0, record, buffer, error))
    throw EOSError(error != 0 ? std::strerror(error) : "No mapping between account names and security IDs was done",
                   error);
  sid = SidOfUid(record.pw_uid);
  domain = host;
  return true;
}

}  // namespace vq
