#include "refserv/demo/initdemo.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>

#include "core/system/errors.h"
#include "kernel/programcontext.h"
#include "refserv/demo/demodata.h"
#include "refserv/refservapp.h"
#include "refserv/refservlogin.h"
#include "refserv/refservmodules.h"
#include "refserv/reportinghooks.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

std::string RandomText(std::size_t length) {
  static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += kChars[pick(device)];
  return text;
}

void OwnerOnly(const std::filesystem::path& file) {
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace);
}

}  // namespace

void InitDemoFolder(const std::string& folder, std::ostream& out) {
  const std::filesystem::path root = std::filesystem::absolute(folder);
  const std::filesystem::path ini = root / "vq7refserv.ini";
  if (std::filesystem::exists(ini)) throw EWriteError(ini.string() + " exists already");
  const std::filesystem::path data = root / "data";
  std::filesystem::create_directories(data);
  std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  {
    // The station credential is a secret of the installation: the file is the owner's only.
    std::ofstream file(ini, std::ios::trunc);
    // Paths relative to the ini file's folder: the folder may be moved or copied whole.
    file << "[Network]\nStationName=" << kDemoServerName << "\nCredential=" << RandomText(32)
         << "\nListenAddress=127.0.0.1\nListenPort=0\n"
         << "[RefServer]\nDataFolder=data\nLogFile=vq7refserv.log\n";
    file.flush();
    if (!file) throw EWriteError("Cannot write " + ini.string());
  }
  OwnerOnly(ini);
  const std::string password = RandomText(12);
  WriteServerUser(data.string(), 1, kDemoAdminName, password, true, kDemoAdminRole);
  // The staff share one password of their own, so trying the demo as a
  // waiter or the manager needs no second note.
  const std::string staffPassword = RandomText(12);
  std::string staffNames;
  for (const TDemoLogin& staff : kDemoStaff) {
    WriteServerUser(data.string(), staff.Ident, staff.Name, staffPassword, false, staff.Role);
    staffNames += std::string(staffNames.empty() ? "" : ", ") + staff.Name;
  }
  OwnerOnly(data / kUsersFileName);
  TDemoDataCounts counts;
  {
    // The reference data: the server itself, started on the new folder,
    // makes every collection and fills them.
    TRefServApp app(ini.string());
    app.Start();
    ScopeExit stop([&] { app.Stop(); });
    counts = BuildDemoData(1, kDemoAdminName);
    SaveWorkModules(app.Settings().ModulesFolder);
    WriteKeyboardDemoFiles(app.Settings().ModulesFolder);
  }
  // The reporting database is written later (--init-reporting): it takes
  // the demo's sales up to the same moment from here.
  if (const std::string until = ProgramSettings().Value(kDemoSalesUntilSetting); !until.empty()) {
    std::ofstream file(ini, std::ios::app);
    file << "[Demo]\nSalesUntil=" << until << "\n";
    file.flush();
    if (!file) throw EWriteError("Cannot write " + ini.string());
  }
  out << "Created " << ini.string() << " with " << counts.Items << " items (" << counts.Dishes << " dishes)\n"
      << "Administrator: " << kDemoAdminName << "\n"
      << "Password: " << password << "\n"
      << "Manager and waiters: " << staffNames << "\n"
      << "Their password: " << staffPassword << "\n"
      << "The passwords are shown only now; the server keeps their digests." << std::endl;
}

}  // namespace vq
