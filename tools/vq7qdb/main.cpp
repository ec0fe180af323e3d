// vq7qdb: create a QDB file from a text description, dump its tables and
// records, or check its heads, chains, pages and directory.
//   vq7qdb [--password-file F] [MND:DICT] [ALD:DICT] create DESC.txt [FILE]
//   vq7qdb [--password-file F] [MND:DICT] [ALD:DICT] dump FILE [TABLE]
//   vq7qdb [--password-file F] check FILE
// A dump shows the names and descriptions in the main (MND:) and the
// alternative (ALD:) data dictionary's language; texts a dictionary lacks
// are added to its file when the tool ends.
// The password is the first line of --password-file, else (create) the
// description's file line's, else the local database key; "**RAWPAGES**"
// selects the pass-through scrambler.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "kernel/programcontext.h"
#include "localdb/qdb/creatint.h"
#include "localdb/qdb/qdbcopylog.h"
#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/qdb/scrambler.h"
#include "rtl/sysutils.h"

namespace {

using namespace vq;

int Usage() {
  std::cerr << "usage: vq7qdb [--password-file F] [MND:DICT] [ALD:DICT] create DESC.txt [FILE] | dump FILE [TABLE] | "
               "check FILE\n";
  return 2;
}

void UsePassword(TODatabase& db, const std::string& password) {
  if (password == "**RAWPAGES**") {
    db.SetScrambler(std::make_unique<TSummedNullScrambler>());
  } else {
    db.SetPassword(password);
  }
}

int OpenOrSay(TODatabase& db, const std::string& file, const std::string& password) {
  db.SetFileName(file);
  db.SetMode(qomReadOnly);
  UsePassword(db, password);
  const int rc = db.Open();
  if (rc != qdbOk) std::cerr << file << ": " << QdbErrorText(rc) << "\n";
  return rc;
}

int Create(const std::string& descFile, const std::string& target, const std::string& password, bool passwordGiven) {
  std::ifstream in(descFile);
  if (!in) {
    std::cerr << descFile << ": cannot read\n";
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // FILE and the password file win over the description's file line; without
  // either password the local key is used.
  std::string file = target, pass = passwordGiven ? password : std::string();
  for (auto& l : lines) {
    auto d = ParseDescriptionLine(l);
    if (d.kind == TDescriptionLine::Skip) continue;
    if (d.kind == TDescriptionLine::File) {
      if (file.empty()) file = d.parts[0];
      if (pass.empty() && d.parts.size() > 1) pass = d.parts[1];
    }
    break;
  }
  if (file.empty()) {
    std::cerr << descFile << ": no file line and no FILE given\n";
    return 1;
  }
  if (pass.empty()) pass = password;
  int result = 0;
  try {
    CreateDatabaseFromDescription(
        lines, 0, file,
        [&](int kind, const std::string& text) -> std::string {
          if (kind == 6 || kind == 7) throw Exception(text);
          if (kind == 2) {
            std::cout << text << "\n";
            if (text.rfind("Database creation result: ", 0) == 0) result = std::stoi(text.substr(26));
          }
          return {};
        },
        {}, pass);
  } catch (const std::exception& e) {
    std::cerr << descFile << ": " << e.what() << "\n";
    return 1;
  }
  return result == 0 ? 0 : 1;
}

int Dump(const std::string& file, const std::string& only, const std::string& password) {
  TODatabase db;
  if (OpenOrSay(db, file, password) != qdbOk) return 1;
  bool found = only.empty();
  for (int t = 0; t < db.TableCount(); ++t) {
    std::string name;
    int keys, pageSize;
    db.TableInfo(t, name, keys, pageSize);
    if (!only.empty() && !SameText(name, only)) continue;
    found = true;
    TOTable* table;
    int rc = db.GetTable(t, table);
    int count = 0;
    if (rc == qdbOk) rc = table->RecordCount(count);
    std::cout << "table " << name << " keys " << keys << " page " << pageSize << " records " << count << "\n";
    for (auto& f : table ? table->Fields() : std::vector<TQdbFieldInfo>{})
      std::cout << "  field " << f.Name << " type " << int(f.Type) << " size " << f.Size << "\n";
    if (rc != qdbOk) {
      std::cout << "  error: " << QdbErrorText(rc) << "\n";
      continue;
    }
    for (int r = 0; r < count; ++r) {
      std::string line;
      for (std::size_t f = 0; f < table->Fields().size(); ++f) {
        std::string text;
        rc = table->FieldText(static_cast<int>(f), r, 255, text);
        if (rc != qdbOk)
          text = "<" + QdbErrorText(rc) + ">";
        else
          text = TranslateCopyText(table->Fields()[f].Name, text);
        line += (f ? "\t" : "") + text;
      }
      std::cout << line << "\n";
    }
  }
  if (!found) {
    std::cerr << file << ": table " << only << " not found\n";
    return 1;
  }
  return 0;
}

int Check(const std::string& file, const std::string& password) {
  TODatabase db;
  const int rc = OpenOrSay(db, file, password);
  if (rc != qdbOk) return rc < 127 ? rc : 127;
  std::vector<std::string> problems;
  db.Check(problems);
  for (auto& p : problems) std::cout << p << "\n";
  if (problems.empty()) std::cout << "ok\n";
  return problems.empty() ? 0 : static_cast<int>(std::min<std::size_t>(problems.size(), 127));
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  SetUseNullScramblerFromArgs(argc, argv);
  std::vector<std::string> args;
  std::string password = GetLocalDBKey();
  bool passwordGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--password-file" && i + 1 < argc) {
      std::ifstream in(argv[++i]);
      if (!in) {
        std::cerr << "cannot read the password file\n";
        return 2;
      }
      std::getline(in, password);
      if (!password.empty() && password.back() == '\r') password.pop_back();
      passwordGiven = true;
    } else if (a.size() == 7 && (a[0] == '-' || a[0] == '/') && SameText(a.substr(1), "aqtime")) {
      continue;
    } else {
      args.push_back(a);
    }
  }
  args = SetCopyToolOptions(args);
  // A password on the command line shows in every process list.
  if (CopyToolOption("PSW:")) {
    std::cerr << "give the password with --password-file\n";
    return 2;
  }
  int status = 0;
  if (args.size() >= 2 && args[0] == "create" && args.size() <= 3)
    status = Create(args[1], args.size() > 2 ? args[2] : "", password, passwordGiven);
  else if (args.size() >= 2 && args[0] == "dump" && args.size() <= 3)
    status = Dump(args[1], args.size() > 2 ? args[2] : "", password);
  else if (args.size() == 2 && args[0] == "check")
    status = Check(args[1], password);
  else
    return Usage();
  try {
    FinishCopyLog();
  } catch (const std::exception& e) {
    std::cerr << "cannot save the new translations: " << e.what() << "\n";
    return status == 0 ? 1 : status;
  }
  return status;
}
