// StoragePutFile stores 1,000 journals of 20 KiB in the SQLite storage (one
// transaction each, WAL) beside StoragePutFileBaseline, the folder storage.
// JournalExtract unpacks a 100,000-command journal with our reader;
// JournalExtractBaseline unpacks the same file with "7zz x -so" (the key on
// its standard input) in the same run. JournalsRead reads 1,000 one-command
// journals, packed, into a journal object, as the applier does.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../repeat.h"
#include "../tempfolder.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/dbsyncsqlite.h"
#include "refload/dbsync/sevenzip.h"
#include "rtl/streams.h"

namespace vq {
namespace {

constexpr const char* kKey = "bench key";

// Counts what it is given and keeps nothing.
class TDiscardStream : public TStream {
 public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void*, std::int64_t count) override {
    size_ += count;
    return count;
  }
  std::int64_t Seek(std::int64_t, TSeekOrigin) override { return size_; }
  void SetSize(std::int64_t) override {}
  std::int64_t Written() const { return size_; }

 private:
  std::int64_t size_ = 0;
};

std::string JournalFolder() {
  static const bench::TProcessTempFolder folder("vq-dbsync-bench-");
  return folder.Path();
}

std::string Document(int commands) {
  std::string xml = "<Journal OldTransactionGUID=\"{5A0C4E1B-0001}\">\n";
  for (int i = 0; i < commands; ++i) {
    xml += "<Command RowsUpdated=\"1\" Duration=\"" + std::to_string(i % 7) +
           "\"><Text>UPDATE MENUITEMS SET PRICE=?, NAME=? WHERE IDENT=?</Text>"
           "<Param Type=\"Currency\" Name=\"PRICE\">" +
           std::to_string(100 + i % 900) + ".50</Param><Param Type=\"String\" Name=\"NAME\">Dish " + std::to_string(i) +
           "</Param><Param Type=\"Int64\" Name=\"IDENT\">" + std::to_string(1000000 + i) + "</Param></Command>\n";
  }
  return xml + "</Journal>\n";
}

const std::string& BigArchive() {
  static const std::string path = [] {
    std::string p = JournalFolder() + "/big.dat";
    TStringStream in(Document(100000));
    TFileStream out(p, fmCreate);
    Write7zArchive(in, out, "journal.xml", kKey);
    return p;
  }();
  return path;
}

void JournalExtract(benchmark::State& state) {
  const std::string& path = BigArchive();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TFileStream in(path, fmOpenRead);
    TDiscardStream out;
    Extract7zFirstItem(in, kKey, out);
    bytes += out.Written();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(JournalExtract)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);

void JournalExtractBaseline(benchmark::State& state) {
  const std::string& path = BigArchive();
  if (std::system("command -v 7zz >/dev/null 2>&1") != 0) {
    state.SkipWithError("7zz (package 7zip) is not installed");
    return;
  }
  const std::string command = "7zz x -so '" + path + "' > /dev/null 2>&1";
  for (auto _ : state) {
    FILE* p = ::popen(command.c_str(), "w");
    std::fputs((std::string(kKey) + "\n").c_str(), p);
    int status = ::pclose(p);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("7zz failed");
  }
}
BENCHMARK(JournalExtractBaseline)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);

void JournalsRead(benchmark::State& state) {
  static const std::vector<std::string> archives = [] {
    std::vector<std::string> all;
    for (int i = 0; i < 1000; ++i) {
      TStringStream in("<J OldTransactionGUID=\"{" + std::to_string(i) +
                       "}\"><C RowsUpdated=\"1\"><Text>UPDATE T SET A=? WHERE ID=" + std::to_string(i) +
                       "</Text><Param Type=\"Integer\">" + std::to_string(i) + "</Param></C></J>");
      TStringStream out;
      Write7zArchive(in, out, "journal.xml", kKey);
      all.push_back(out.DataString());
    }
    return all;
  }();
  TDBSyncJournal journal("", "", kKey);
  std::int64_t read = 0;
  for (auto _ : state) {
    for (const std::string& a : archives) {
      TStringStream in(a);
      journal.LoadFromStream(in, true);
      benchmark::DoNotOptimize(journal.Count());
      ++read;
    }
  }
  state.SetItemsProcessed(read);
}
BENCHMARK(JournalsRead)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);

template <bool SQLite>
void PutThousand(benchmark::State& state) {
  const std::string bytes(20 * 1024, 'j');
  int round = 0;
  std::int64_t stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = JournalFolder() + "/put" + std::to_string(SQLite) + "_" + std::to_string(round++);
    IDBSyncSimpleStoragePtr storage =
        SQLite ? CreateSQLiteStorage("bench" + std::to_string(round), folder + "/bench_sync.SQLite", "incoming",
                                     "%.19d.dat", true)
               : IDBSyncSimpleStoragePtr(std::make_shared<tFiles>(folder, ".dat", true, true));
    state.ResumeTiming();
    for (std::int64_t v = 1; v <= 1000; ++v) {
      TStringStream in(bytes);
      storage->PutFile(in, v);
      ++stored;
    }
    state.PauseTiming();
    storage.reset();
    ReleaseDBSyncStorageDatabases();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(stored);
}
void StoragePutFile(benchmark::State& state) { PutThousand<true>(state); }
void StoragePutFileBaseline(benchmark::State& state) { PutThousand<false>(state); }
BENCHMARK(StoragePutFile)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);
BENCHMARK(StoragePutFileBaseline)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
