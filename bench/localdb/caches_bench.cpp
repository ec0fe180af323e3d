// The local caches beside what they save. FileCacheLoad loads a chain's
// collections (160 serialised collections, 6 MB in all, or each ten times
// as large: scale 1 and 10) from the collection file cache, CRC check and
// block decoding included; FileCacheLoadBaseline reads the same bytes from
// plain files, one per collection (aim: within 2x at both scales).
// FileCacheBlocks is the part of FileCacheLoad that no plain read has: the
// decoding and block check of the same 6 MB in memory, in 65,518-byte blocks,
// each decoded from the encoded bytes into the collection's room (a load
// decodes each block in place, where its read put the block's bytes; here
// the encoded copy stays for the next iteration). The load's floor beside
// FileCacheLoadBaseline is this, the CRC and the reads.
// FileCacheCRC is the stored format's CRC-32 over the same 6 MB;
// FileCacheCRCBaseline is zlib's crc32 over it in one call (same value).
// BlobParts reads a 5 MB blob in 524,288-byte parts from one cached
// copy; BlobPartsBaseline re-reads the whole blob from its store for each
// part, as a server without the cache does. Parts per second are items/s.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../repeat.h"
#include "localdb/caches/blobrwcache.h"
#include "localdb/caches/filecache_p.h"
#include "localdb/qdb/scrambler.h"

namespace {

namespace fs = std::filesystem;
constexpr int kCollections = 160;
constexpr std::size_t kPart = 524288;
constexpr std::size_t kBlob = 5 * 1024 * 1024;

std::string Folder(const char* name) {
  auto p = fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

// Collection data of mixed sizes: most small, a few large, like a chain's;
// each scale times as large.
std::vector<std::string> CollectionData(std::size_t scale = 1) {
  std::mt19937 gen(11);
  std::vector<std::string> data;
  for (int i = 0; i < kCollections; ++i) {
    const std::size_t size = scale * (i % 20 == 0 ? 400000 : 2000 + (gen() % 30000));
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>('a' + gen() % 26);
    data.push_back(std::move(s));
  }
  return data;
}

struct FileCacheFixture {
  std::string root = Folder("vq_bench_filecache");
  std::vector<std::string> data;
  explicit FileCacheFixture(std::size_t scale) : data(CollectionData(scale)) {
    using namespace vq;
    ResetFileCache();
    SetCollFileCacheRoot(root, "");
    std::vector<std::unique_ptr<TFileCacheDataProvider>> providers;
    for (int i = 0; i < kCollections; ++i) {
      providers.push_back(std::make_unique<TFileCacheDataProvider>(std::initializer_list<int32_t>{i + 1}));
      providers.back()->SetActive(true);
      providers.back()->SetVersion(5);
    }
    for (int i = 0; i < kCollections; ++i) WriteCollectionData(*providers[i], "C", data[i]);
    CompleteWriterRun();
    for (auto& p : providers) p->SetActive(false);
    for (int i = 0; i < kCollections; ++i)
      std::ofstream(root + "/plain" + std::to_string(i) + ".dat", std::ios::binary) << data[i];
  }
  ~FileCacheFixture() {
    vq::ResetFileCache();
    fs::remove_all(root);
  }
};

void BM_FileCacheLoad(benchmark::State& state) {
  using namespace vq;
  FileCacheFixture f(std::size_t(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<TFileCacheDataProvider>> providers;
    for (int i = 0; i < kCollections; ++i) {
      providers.push_back(std::make_unique<TFileCacheDataProvider>(std::initializer_list<int32_t>{i + 1}));
      providers.back()->SetActive(true);
      std::string data;
      providers.back()->GetCollectionData(data);
      bytes += data.size();
    }
    for (auto& p : providers) p->SetActive(false);
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_FileCacheLoad)
    ->Name("FileCacheLoad")
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Apply(vq::bench::Repeated);

void BM_FileCacheLoadBaseline(benchmark::State& state) {
  FileCacheFixture f(std::size_t(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCollections; ++i) {
      const std::string name = f.root + "/plain" + std::to_string(i) + ".dat";
      std::string data(fs::file_size(name), '\0');
      std::ifstream(name, std::ios::binary).read(data.data(), std::streamsize(data.size()));
      bytes += data.size();
    }
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_FileCacheLoadBaseline)
    ->Name("FileCacheLoadBaseline")
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Apply(vq::bench::Repeated);

void BM_FileCacheBlocks(benchmark::State& state) {
  std::vector<std::string> encoded = CollectionData();
  const vq::TScrambler scrambler;
  std::size_t bytes = 0;
  for (std::string& d : encoded)
    for (std::size_t at = 0; at < d.size(); at += vq::kBlobBlockSize) {
      const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(vq::kBlobBlockSize, d.size() - at));
      scrambler.Encode(reinterpret_cast<std::uint8_t*>(d.data() + at), n, 0);
    }
  std::string plain;
  for (auto _ : state) {
    std::uint32_t sums = 0;
    for (const std::string& d : encoded) {
      plain.resize(d.size());
      for (std::size_t at = 0; at < d.size(); at += vq::kBlobBlockSize) {
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(vq::kBlobBlockSize, d.size() - at));
        sums += scrambler.DecodeCopy(reinterpret_cast<const std::uint8_t*>(d.data() + at),
                                     reinterpret_cast<std::uint8_t*>(plain.data() + at), n);
      }
      bytes += d.size();
    }
    benchmark::DoNotOptimize(sums);
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_FileCacheBlocks)->Name("FileCacheBlocks")->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

void BM_FileCacheCRC(benchmark::State& state) {
  const std::vector<std::string> data = CollectionData();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::uint32_t all = 0;
    for (const std::string& d : data) all ^= vq::FileCacheCRC32(d);
    benchmark::DoNotOptimize(all);
    for (const std::string& d : data) bytes += d.size();
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_FileCacheCRC)->Name("FileCacheCRC")->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

void BM_FileCacheCRCBaseline(benchmark::State& state) {
  const std::vector<std::string> data = CollectionData();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::uint32_t all = 0;
    for (const std::string& d : data)
      all ^= std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(d.data()), uInt(d.size())));
    benchmark::DoNotOptimize(all);
    for (const std::string& d : data) bytes += d.size();
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_FileCacheCRCBaseline)
    ->Name("FileCacheCRCBaseline")
    ->Unit(benchmark::kMillisecond)
    ->Apply(vq::bench::Repeated);

// The blob's store: a file read whole, as an item's blob is.
struct BlobStore {
  std::string folder = Folder("vq_bench_blobparts");
  std::string file = folder + "/blob";
  BlobStore() { std::ofstream(file, std::ios::binary) << std::string(kBlob, 'b'); }
  ~BlobStore() { fs::remove_all(folder); }
  std::string ReadWhole() const {
    std::string whole(fs::file_size(file), '\0');
    std::ifstream(file, std::ios::binary).read(whole.data(), std::streamsize(whole.size()));
    return whole;
  }
};

void BM_BlobParts(benchmark::State& state) {
  using namespace vq;
  BlobStore store;
  TBlobReadWriteCache cache(store.folder + "/vq7blobs", nullptr);
  std::int64_t parts = 0;
  std::string part(kPart, '\0');
  for (auto _ : state) {
    auto copy = cache.OpenNewForRead("MENU", "Data", 1, [&](TStream& target) {
      const std::string whole = store.ReadWhole();
      target.Write(whole.data(), int64_t(whole.size()));
    });
    const std::uint64_t token = copy->Token();
    copy.reset();
    for (std::size_t at = 0; at < kBlob; at += kPart, ++parts) {
      auto again = cache.Reopen(token, "Data", 1, "MENU");
      again->Seek(int64_t(at), soBeginning);
      benchmark::DoNotOptimize(again->Read(part.data(), int64_t(kPart)));
    }
    cache.Clear();
  }
  state.SetItemsProcessed(parts);
}
BENCHMARK(BM_BlobParts)->Name("BlobParts")->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

void BM_BlobPartsBaseline(benchmark::State& state) {
  BlobStore store;
  std::int64_t parts = 0;
  for (auto _ : state) {
    for (std::size_t at = 0; at < kBlob; at += kPart, ++parts) {
      const std::string whole = store.ReadWhole();
      benchmark::DoNotOptimize(whole.substr(at, kPart));
    }
  }
  state.SetItemsProcessed(parts);
}
BENCHMARK(BM_BlobPartsBaseline)->Name("BlobPartsBaseline")->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

}  // namespace
