// A private PostgreSQL cluster for one test suite: initdb and pg_ctl in a
// temporary folder, listening only on a Unix socket there, run as "nobody"
// when the tests run as root. Ended (immediately) with the object, or with
// the test process when that dies first.
#pragma once

#include <fcntl.h>
#include <glob.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/tempfolder.h"

extern char** environ;

namespace vq::test {

// Runs a shell command when this process ends, however it ends: a child in a
// session of its own reads a pipe whose writing end only this process holds
// (close-on-exec), so a crash or a SIGKILL ends the wait as the destructor
// does. The destructor waits until the command has run.
class TOnProcessEnd {
 public:
  explicit TOnProcessEnd(const std::string& command) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Out of the test's process group and terminal: a signal to those must not take it along.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string script = "cat >/dev/null; " + command;
    char shell[] = "/bin/sh", dashC[] = "-c";
    char* argv[] = {shell, dashC, script.data(), nullptr};
    const int rc = posix_spawn(&pid_, shell, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
      close(fds[1]);
      throw std::runtime_error("cannot start the watchdog");
    }
    pipe_ = fds[1];
  }
  ~TOnProcessEnd() {
    close(pipe_);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  TOnProcessEnd(const TOnProcessEnd&) = delete;
  TOnProcessEnd& operator=(const TOnProcessEnd&) = delete;

 private:
  pid_t pid_ = -1;
  int pipe_ = -1;
};

inline std::string PgBin() {
  glob_t g{};
  std::string bin;
  if (glob("/usr/lib/postgresql/*/bin/pg_ctl", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
    bin = std::filesystem::path(g.gl_pathv[g.gl_pathc - 1]).parent_path();
  globfree(&g);
  return bin;
}

// The empty cluster that the run's setup test keeps as initdb left it
// (tests/support/makedemo.sh, in the folder of VQ_TEST_DEMO): its data
// folder, or "" outside CTest, where it is missing or of another version
// than bin's (/usr/lib/postgresql/<version>/bin).
inline std::string EmptyClusterOfRun(const std::string& bin) {
  const char* run = std::getenv("VQ_TEST_DEMO");
  if (run == nullptr || *run == '\0') return "";
  const std::filesystem::path data = std::filesystem::path(run) / "empty" / "data";
  std::ifstream version(data / "PG_VERSION");
  std::string made;
  if (!std::getline(version, made) || made != std::filesystem::path(bin).parent_path().filename().string()) return "";
  return data.string();
}

// A cluster owned by an unprivileged user when the test runs as root. The
// superuser "vq" logs in without a password (ConnectionString()). From
// templateData, a stopped cluster's data folder, it starts on a copy of that
// (cp -a keeps the owner it runs as) instead of an empty one: a copy of the
// run's (EmptyClusterOfRun), else one of initdb.
class PgCluster {
 public:
  explicit PgCluster(std::string templateData = "") : dir_("vqpg") {
    std::string bin = PgBin();
    if (bin.empty()) throw std::runtime_error("PostgreSQL server binaries not installed (scripts/setup)");
    if (templateData.empty()) templateData = EmptyClusterOfRun(bin);
    std::string as;
    if (geteuid() == 0) {
      passwd* pw = getpwnam("nobody");
      if (!pw || chown(dir_.Path().c_str(), pw->pw_uid, pw->pw_gid) != 0) throw std::runtime_error("chown");
      as = "setpriv --reuid=" + std::to_string(pw->pw_uid) + " --regid=" + std::to_string(pw->pw_gid) +
           " --clear-groups ";
    }
    std::string data = dir_.File("data");
    // Set before anything starts, so no moment leaves a server without its end;
    // the folder goes too when the test process dies without its destructors.
    end_ = std::make_unique<TOnProcessEnd>(as + bin + "/pg_ctl -w -m immediate -D " + data +
                                           " stop >/dev/null 2>&1; rm -rf '" + dir_.Path() + "'");
    if (templateData.empty())
      Run(as + bin + "/initdb -A trust -U vq -D " + data + " >" + dir_.File("initdb.log") + " 2>&1");
    else
      Run("cp -a '" + templateData + "' '" + data + "'");
    // The suite's user logs in without a password; every other role needs its own.
    {
      std::ofstream hba(data + "/pg_hba.conf", std::ios::trunc);
      hba << "local all vq trust\nlocal all all scram-sha-256\n";
      if (!hba) throw std::runtime_error("cannot write pg_hba.conf");
    }
    Run(as + bin + "/pg_ctl -w -D " + data + " -l " + dir_.File("server.log") + " -o \"-k " + dir_.Path() +
        " -c listen_addresses=''\" start >/dev/null");
  }
  const std::string& SocketFolder() const { return dir_.Path(); }
  std::string ConnectionString(const std::string& provider = "PostgreSQL") const {
    return "Provider=" + provider + ";Data Source=" + dir_.Path() + ";Initial Catalog=postgres;User ID=vq";
  }

 private:
  static void Run(const std::string& cmd) {
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
  }
  TTempFolder dir_;
  std::unique_ptr<TOnProcessEnd> end_;  // ends before dir_ is removed
};

}  // namespace vq::test
