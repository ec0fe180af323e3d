// The reference server as a child process for benchmarks that measure through
// it: its data folder with one administrator, the server started on loopback
// (its port read from the first line it prints), stations that reach it and
// log in. Any failure aborts: a benchmark has no one to report to.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/system/rpc.h"
#include "kernel/netkernel.h"
#include "refs/sync/logindigest.h"
#include "rtl/inifiles.h"

namespace vq::bench {

struct TBenchRefServer {
  pid_t Pid = -1;
  std::string Port;

  // Writes folder/s.ini serving the collections ("NAME=TClass" lines) from
  // folder/data, with the administrator "bench", and starts program on it.
  void Start(const std::string& program, const std::filesystem::path& folder, const std::string& collections) {
    // The server serves logged-in stations only: one administrator for all.
    TMemIniFile users((folder / "data" / "users.ini").string());
    users.WriteInteger("User1", "Ident", 1);
    users.WriteString("User1", "Name", "bench");
    users.WriteBool("User1", "Admin", true);
    users.WriteString("User1", "Digest", SaltedStoredPassword(1, "bench password"));
    users.UpdateFile();
    const std::string ini = (folder / "s.ini").string();
    std::ofstream(ini) << "[Network]\nStationName=S\nCredential=bench\nListenPort=0\n[RefServer]\nDataFolder="
                       << (folder / "data").string() << "\n[Collections]\n"
                       << collections;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(ini.c_str()), nullptr};
    if (posix_spawn(&Pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.rfind("PORT ", 0) != 0) std::abort();
    Port = line.substr(5);
  }

  void Stop() {
    if (Pid <= 0) return;
    kill(Pid, SIGTERM);
    waitpid(Pid, nullptr, 0);
    Pid = -1;
  }

  // A started station named name that reaches the server as "S".
  std::unique_ptr<TNetKernel> Station(const std::string& name) const {
    TNetSettings settings;
    settings.StationName = name;
    settings.Credential = "bench";
    settings.Listen = false;
    settings.Servers["S"] = "127.0.0.1:" + Port;
    auto k = std::make_unique<TNetKernel>(settings);
    k->Start();
    return k;
  }
};

// Logs the station in as the administrator; it stays the process's station
// for remote calls.
inline void LogInBench(TNetKernel* station) {
  SetNetKernel(station);
  const TLoginChallenge challenge = FetchLoginChallenge("S", "bench", 20000);
  const TArrayOfConst args = {TVarRec("bench"),
                              TVarRec(LoginProof("bench", "bench password", challenge)),
                              TVarRec(1),
                              TVarRec("7.6.5.459"),
                              TVarRec(0),
                              TVarRec(0),
                              TVarRec(std::string()),
                              TVarRec(20000)};
  TRPCResults results;
  if (!RPCExecVarRec("S", "RefDoUserLogin", args, results, 20000)) std::abort();
}

}  // namespace vq::bench
