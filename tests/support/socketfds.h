// The sockets this process holds, to check which of them a program it
// starts (curl, a browser) would inherit.
#pragma once

#include <fcntl.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace vq::test {

// The descriptors of this process that are sockets now.
inline std::set<int> OpenSocketFds() {
  std::set<int> fds;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code gone;  // the listing's own descriptor, or one closed meanwhile
    const std::string target = std::filesystem::read_symlink(entry.path(), gone).string();
    if (!gone && target.rfind("socket:", 0) == 0) fds.insert(std::stoi(entry.path().filename().string()));
  }
  return fds;
}

// Of the sockets open now and not in before (nor in mine), those a started
// program would inherit; opened counts all of them.
inline std::set<int> InheritableSocketsSince(const std::set<int>& before, const std::set<int>& mine,
                                             std::size_t& opened) {
  std::set<int> inheritable;
  opened = 0;
  for (int fd : OpenSocketFds()) {
    if (before.count(fd) != 0 || mine.count(fd) != 0) continue;
    ++opened;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) inheritable.insert(fd);
  }
  return inheritable;
}

// The descriptors, for a failure message.
inline std::string FdList(const std::set<int>& fds) {
  std::string text;
  for (int fd : fds) text += (text.empty() ? "" : " ") + std::to_string(fd);
  return text;
}

}  // namespace vq::test
