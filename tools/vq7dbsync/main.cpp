// vq7dbsync: show the SQL a DB-sync journal will run, or pack a journal
// document into an archive.
//   vq7dbsync journal-dump [--key-file F] [--values] FILE
//   vq7dbsync journal-pack [--key-file F] IN.xml OUT.dat
// The key is the first line of --key-file, else the local database key; it
// never goes on the command line. String, character, variant and blob values
// show as their length unless --values is given: rows may hold passwords.
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "kernel/programcontext.h"
#include "localdb/base/dbvalue.h"
#include "localdb/qdb/qdbnotify.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/sevenzip.h"
#include "rtl/streams.h"
#include "rtl/variant.h"

namespace {

using namespace vq;

int Usage() {
  std::cerr << "usage: vq7dbsync journal-dump [--key-file F] [--values] FILE\n"
               "       vq7dbsync journal-pack [--key-file F] IN.xml OUT.dat\n";
  return 2;
}

std::string Length(std::size_t n) { return "<" + std::to_string(n) + " bytes>"; }

std::string Shown(const std::string& bytes, bool values) { return values ? bytes : Length(bytes.size()); }

std::string ParamText(const TVarRec& v, bool values) {
  char buf[64];
  switch (v.VType) {
    case vtInteger:
      return "Integer " + std::to_string(v.VInteger());
    case vtInt64:
      return "Int64 " + std::to_string(v.VInt64());
    case vtBoolean:
      return std::string("Boolean ") + (v.VBoolean() ? "True" : "False");
    case vtExtended: {
      auto r = std::to_chars(buf, buf + sizeof buf, v.VExtended());
      return "Extended " + std::string(buf, r.ptr);
    }
    case vtCurrency: {
      std::int64_t c = v.VCurrency().Value;
      std::string sign = c < 0 ? "-" : "";
      std::uint64_t a = c < 0 ? 0 - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c);
      std::snprintf(buf, sizeof buf, "%s%llu.%04llu", sign.c_str(), static_cast<unsigned long long>(a / 10000),
                    static_cast<unsigned long long>(a % 10000));
      return std::string("Currency ") + buf;
    }
    case vtVariant:
      return "Variant " + Shown(v.VVariant().AsString(), values);
    case vtChar:
      return "Char " + Shown(std::string(1, v.VChar()), values);
    case vtWideChar:
      return "Char " + (values ? "U+" + std::to_string(static_cast<unsigned>(v.VWideChar())) : Length(2));
    case vtAnsiString:
      return "String " + Shown(v.VString(), values);
    case vtInterface: {
      IBlobValuePtr blob = VarRecBlob(v);
      return "BLOB " + (blob ? Shown(blob->AsString(), values) : std::string("<nil>"));
    }
    default:
      return "kind " + std::to_string(v.VType);
  }
}

bool IsArchive(TStream& s) {
  unsigned char head[6] = {};
  std::int64_t n = s.Read(head, sizeof head);
  s.SetPosition(0);
  const unsigned char sig[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  return n == 6 && std::memcmp(head, sig, 6) == 0;
}

int Dump(const std::string& file, const std::string& key, bool values) {
  TFileStream in(file, fmOpenRead | fmShareDenyWrite);
  TDBSyncJournal journal("", "", key);
  journal.LoadFromStream(in, IsArchive(in));
  std::cout << "OldTransactionGUID: " << journal.OldTransactionGUID() << "\n";
  for (int i = 0; i < journal.Count(); ++i) {
    const TSQLQueryInfo& c = journal.Commands(i);
    std::cout << "Command " << i + 1 << ": RowsUpdated=" << c.RowsUpdated << " Duration=" << c.Duration << "\n";
    auto batches = SplitJournalBatches(c.SQLText);
    for (std::size_t b = 0; b < batches.size(); ++b) {
      if (batches.size() > 1) std::cout << "  -- batch " << b + 1 << "\n";
      std::cout << "  " << batches[b] << (batches[b].ends_with('\n') ? "" : "\n");
    }
    for (std::size_t p = 0; p < c.Params.size(); ++p)
      std::cout << "  Param " << p + 1 << " " << c.ParamNames[p] << ": " << ParamText(c.Params[p], values) << "\n";
  }
  return 0;
}

int Pack(const std::string& inFile, const std::string& outFile, const std::string& key) {
  TFileStream in(inFile, fmOpenRead | fmShareDenyWrite);
  TFileStream out(outFile, fmCreate);
  std::string name = inFile.substr(inFile.find_last_of('/') + 1);
  Write7zArchive(in, out, name, key);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  std::string keyFile;
  bool values = false;
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--key-file" && i + 1 < argc)
      keyFile = argv[++i];
    else if (a == "--values" && command == "journal-dump")
      values = true;
    else if (a.starts_with("--"))
      return Usage();
    else
      args.push_back(a);
  }
  try {
    std::string key = vq::GetLocalDBKey();
    if (!keyFile.empty()) {
      std::ifstream k(keyFile);
      if (!k) {
        std::cerr << keyFile << ": cannot read the key file\n";
        return 1;
      }
      std::getline(k, key);
      if (!key.empty() && key.back() == '\r') key.pop_back();
    }
    if (command == "journal-dump" && args.size() == 1) return Dump(args[0], key, values);
    if (command == "journal-pack" && args.size() == 2) return Pack(args[0], args[1], key);
    return Usage();
  } catch (const std::exception& e) {
    std::cerr << "vq7dbsync: " << e.what() << "\n";
    return 1;
  }
}
