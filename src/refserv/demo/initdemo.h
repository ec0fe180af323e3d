// The demo data folder: vq7refserv.ini (the server listens on loopback under
// a fresh random station credential), the data folder, and one administrator
// "Admin" whose random password is printed once and kept only as its digest.
// The references database then gets the demo restaurant chain (demodata.h).
#pragma once

#include <iosfwd>
#include <string>

namespace vq {

inline constexpr const char* kDemoAdminName = "Admin";
inline constexpr const char* kDemoServerName = "VQ7SRV";

// Creates folder with the files above and prints the administrator's name
// and password to out. Refuses a folder that already holds vq7refserv.ini.
// Runs as task 0 with the domain model started.
void InitDemoFolder(const std::string& folder, std::ostream& out);

}  // namespace vq
