// Settings and language files at sizes that once took seconds: a 10,000-key
// ini section read key by key (baseline: the same section read in one pass)
// and 60,000 language keys in descending order (baseline: ascending order).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/text/localize.h"
#include "rtl/inifiles.h"
#include "rtl/stringlist.h"

namespace {

constexpr int kIniKeys = 10000;
constexpr int kLanguageKeys = 60000;

std::string TempName(const char* name) { return "/tmp/" + std::string(name) + std::to_string(::getpid()); }

// Made on first use, removed when the program ends.
struct TempFiles {
  std::string ini = TempName("vq_bench_ini");
  std::string language[2] = {TempName("vq_bench_lng_asc") + ".eng", TempName("vq_bench_lng_desc") + ".eng"};
  bool made[3] = {};
  ~TempFiles() {
    for (const std::string* f : {&ini, &language[0], &language[1]}) std::remove(f->c_str());
  }
} files;

const std::string& IniFile() {
  if (!files.made[2]) {
    std::ofstream out(files.ini, std::ios::binary);
    out << "[Other]\r\nx=1\r\n[Big]\r\n";
    for (int i = 0; i < kIniKeys; ++i) out << "Key" << i << "=value " << i << "\r\n";
    out << "[Tail]\r\ny=2\r\n";
    files.made[2] = true;
  }
  return files.ini;
}

void BM_IniSectionKeyByKey(benchmark::State& state) {
  for (auto _ : state) {
    vq::TMemIniFile ini(IniFile());
    vq::TStringList keys;
    ini.ReadSection("big", keys);
    size_t bytes = 0;
    for (int i = 0; i < keys.Count(); ++i) bytes += ini.ReadString("Big", keys[i], "").size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kIniKeys);
}
BENCHMARK(BM_IniSectionKeyByKey)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_IniSectionInOnePass(benchmark::State& state) {
  for (auto _ : state) {
    vq::TMemIniFile ini(IniFile());
    vq::TStringList values;
    ini.ReadSectionValues("big", values);
    benchmark::DoNotOptimize(values.Count());
  }
  state.SetItemsProcessed(state.iterations() * kIniKeys);
}
BENCHMARK(BM_IniSectionInOnePass)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// An older-format language file (inverted bytes) with keys in that order.
const std::string& LanguageFile(bool descending) {
  const std::string& name = files.language[descending ? 1 : 0];
  if (files.made[descending ? 1 : 0]) return name;
  files.made[descending ? 1 : 0] = true;
  std::string text = "English\n";
  for (int n = 0; n < kLanguageKeys; ++n) {
    const int i = descending ? kLanguageKeys - n : n + 1;
    text += "Text number " + std::to_string(100000 + i) + "\nTranslation " + std::to_string(i) + "\n";
  }
  std::string bytes = "\x04LNG";
  for (char c : text) bytes += static_cast<char>(~static_cast<unsigned char>(c));
  std::ofstream(name, std::ios::binary) << bytes;
  return name;
}

void LoadLanguage(benchmark::State& state, bool descending) {
  const std::string& file = LanguageFile(descending);
  for (auto _ : state) {
    vq::TDictionary d;
    d.LoadFromFile(file);
    if (d.Count() != kLanguageKeys) state.SkipWithError("keys lost");
    benchmark::DoNotOptimize(d.Count());
  }
  state.SetItemsProcessed(state.iterations() * kLanguageKeys);
}
void BM_LanguageKeysDescending(benchmark::State& state) { LoadLanguage(state, true); }
void BM_LanguageKeysAscending(benchmark::State& state) { LoadLanguage(state, false); }
BENCHMARK(BM_LanguageKeysDescending)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LanguageKeysAscending)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
