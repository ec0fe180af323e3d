// A private PostgreSQL cluster for one test suite: initdb and pg_ctl in a
// temporary folder, listening only on a Unix socket there, run as "nobody"
// when the tests run as root. Ended (immediately) with the object.
#pragma once

#include <glob.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/tempfolder.h"

namespace vq::test {

inline std::string PgBin() {
  glob_t g{};
  std::string bin;
  if (glob("/usr/lib/postgresql/*/bin/pg_ctl", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
    bin = std::filesystem::path(g.gl_pathv[g.gl_pathc - 1]).parent_path();
  globfree(&g);
  return bin;
}

// A cluster owned by an unprivileged user when the test runs as root. The
// superuser "vq" logs in without a password (ConnectionString()).
class PgCluster {
 public:
  PgCluster() : dir_("vqpg") {
    std::string bin = PgBin();
    if (bin.empty()) throw std::runtime_error("PostgreSQL server binaries not installed (scripts/setup)");
    std::string as;
    if (geteuid() == 0) {
      passwd* pw = getpwnam("nobody");
      if (!pw || chown(dir_.Path().c_str(), pw->pw_uid, pw->pw_gid) != 0) throw std::runtime_error("chown");
      as = "setpriv --reuid=" + std::to_string(pw->pw_uid) + " --regid=" + std::to_string(pw->pw_gid) +
           " --clear-groups ";
    }
    std::string data = dir_.File("data");
    Run(as + bin + "/initdb -A trust -U vq -D " + data + " >" + dir_.File("initdb.log") + " 2>&1");
    // The suite's user logs in without a password; every other role needs its own.
    {
      std::ofstream hba(data + "/pg_hba.conf", std::ios::trunc);
      hba << "local all vq trust\nlocal all all scram-sha-256\n";
      if (!hba) throw std::runtime_error("cannot write pg_hba.conf");
    }
    Run(as + bin + "/pg_ctl -w -D " + data + " -l " + dir_.File("server.log") + " -o \"-k " + dir_.Path() +
        " -c listen_addresses=''\" start >/dev/null");
    stop_ = as + bin + "/pg_ctl -w -m immediate -D " + data + " stop >/dev/null 2>&1";
  }
  ~PgCluster() { std::system(stop_.c_str()); }
  const std::string& SocketFolder() const { return dir_.Path(); }
  std::string ConnectionString(const std::string& provider = "PostgreSQL") const {
    return "Provider=" + provider + ";Data Source=" + dir_.Path() + ";Initial Catalog=postgres;User ID=vq";
  }

 private:
  static void Run(const std::string& cmd) {
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
  }
  TTempFolder dir_;
  std::string stop_;
};

}  // namespace vq::test
