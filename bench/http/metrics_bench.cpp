// The metrics under load: an increment through Labels (the label set looked
// up on every call) from 1 and 8 threads, and a scrape of 10,000 labelled
// samples, alone and while other threads update them. Beside each, the least the same
// work takes: a map under one mutex, and the same lines written with snprintf.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/metrics.h"

namespace {

constexpr int kLabelSets = 64;
constexpr int kChildren = 10000;

std::vector<vq::TUTF8StringArray> LabelSets(int count) {
  std::vector<vq::TUTF8StringArray> sets;
  for (int i = 0; i < count; ++i) sets.push_back({"GetRefData", "collection" + std::to_string(i), ""});
  return sets;
}

vq::TPrometheusCounter& IncCounter() {
  static auto* counter = [] {
    auto* c = new vq::TPrometheusCounter("bench_inc_total", kLabelSets, {"method", "collection", "status"}, "inc");
    return c;
  }();
  return *counter;
}

void MetricsLabelsInc(benchmark::State& state) {
  const auto sets = LabelSets(kLabelSets);
  std::size_t i = static_cast<std::size_t>(state.thread_index());
  for (auto _ : state) IncCounter().Labels(sets[i++ % sets.size()])->Inc(1);
  state.SetItemsProcessed(state.iterations());
}

// A map from the label text to the value under one mutex.
void MetricsLabelsIncBaseline(benchmark::State& state) {
  static std::mutex lock;
  static std::unordered_map<std::string, double> values;
  const auto sets = LabelSets(kLabelSets);
  std::size_t i = static_cast<std::size_t>(state.thread_index());
  for (auto _ : state) {
    const auto& set = sets[i++ % sets.size()];
    std::string key = set[0] + "," + set[1] + "," + set[2];
    std::lock_guard g(lock);
    values[key] += 1;
  }
  state.SetItemsProcessed(state.iterations());
}

vq::TPrometheusHistogram& ScrapedHistogram() {
  static auto* histogram = [] {
    auto* h =
        new vq::TPrometheusHistogram("bench_scrape", {0.01, 0.1, 1}, kChildren, {"method", "collection"}, "scrape");
    for (int i = 0; i < kChildren / 6; ++i) h->Labels({"GetRefData", "c" + std::to_string(i)})->Observe(0.05);
    return h;
  }();
  return *histogram;
}

// Scrapes of the histogram; argument 1: three threads observe into its
// children meanwhile.
void MetricsScrape(benchmark::State& state) {
  vq::TPrometheusHistogram& histogram = ScrapedHistogram();
  std::atomic<bool> stop{false};
  std::vector<std::thread> updaters;
  if (state.range(0))
    for (int t = 0; t < 3; ++t)
      updaters.emplace_back([&histogram, &stop, t] {
        for (int i = t; !stop.load(std::memory_order_relaxed); ++i)
          histogram.Labels({"GetRefData", "c" + std::to_string(i % (kChildren / 6))})->Observe(0.5);
      });
  std::string out;
  for (auto _ : state) {
    out.clear();
    vq::TPrometheusTextSerializer writer(out);
    histogram.Collect(writer);
    benchmark::DoNotOptimize(out.data());
  }
  stop = true;
  for (auto& updater : updaters) updater.join();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

// The same lines written straight from plain numbers.
void MetricsScrapeBaseline(benchmark::State& state) {
  const int children = kChildren / 6;
  std::vector<double> values(static_cast<std::size_t>(children) * 6, 1);
  std::string out;
  char line[256];
  const char* const bounds[] = {"0.010", "0.100", "1.000", "+Inf"};
  for (auto _ : state) {
    out.clear();
    for (int c = 0; c < children; ++c) {
      const double* v = &values[static_cast<std::size_t>(c) * 6];
      out.append(
          line, static_cast<std::size_t>(std::snprintf(
                    line, sizeof line, "bench_scrape_sum{method=\"GetRefData\",collection=\"c%d\"} %.15g\n", c, v[0])));
      out.append(line, static_cast<std::size_t>(std::snprintf(
                           line, sizeof line, "bench_scrape_count{method=\"GetRefData\",collection=\"c%d\"} %.15g\n", c,
                           v[1])));
      for (int b = 0; b < 4; ++b)
        out.append(line, static_cast<std::size_t>(std::snprintf(
                             line, sizeof line,
                             "bench_scrape_bucket{method=\"GetRefData\",collection=\"c%d\",le=\"%s\"} %.15g\n", c,
                             bounds[b], v[2 + b])));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

BENCHMARK(MetricsLabelsInc)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(MetricsLabelsIncBaseline)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(MetricsScrape)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(MetricsScrapeBaseline)->UseRealTime();

}  // namespace
