// The main of every benchmark program: the library's own, except that a CSV
// report is written once all cases have run. The library's CSV writer takes
// its columns from the first case it is given and aborts on a counter that a
// later case adds; given every run at once it takes the union of them all, and
// a case without one of the counters leaves its field empty.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "atend.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class TWholeCSVReporter : public benchmark::CSVReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override { runs_.insert(runs_.end(), runs.begin(), runs.end()); }
  void Finalize() override {
    if (!runs_.empty()) benchmark::CSVReporter::ReportRuns(runs_);
    runs_.clear();
    benchmark::CSVReporter::Finalize();
  }

 private:
  std::vector<Run> runs_;
};
#pragma GCC diagnostic pop

// The value a flag will have: the last "--name=value" on the command
// line, else the environment variable the library reads for it.
std::string FormatFlag(int argc, char** argv, const char* name, const char* environment) {
  const std::string prefix = std::string("--") + name + "=";
  std::string value;
  if (const char* e = std::getenv(environment)) value = e;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) value = argv[i] + prefix.size();
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const bool csv = FormatFlag(argc, argv, "benchmark_format", "BENCHMARK_FORMAT") == "csv";
  // The library refuses a file reporter without a file to write.
  const bool csvFile = FormatFlag(argc, argv, "benchmark_out_format", "BENCHMARK_OUT_FORMAT") == "csv" &&
                       !FormatFlag(argc, argv, "benchmark_out", "BENCHMARK_OUT").empty();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::unique_ptr<TWholeCSVReporter> display(csv ? new TWholeCSVReporter : nullptr);
  std::unique_ptr<TWholeCSVReporter> file(csvFile ? new TWholeCSVReporter : nullptr);
  benchmark::RunSpecifiedBenchmarks(display.get(), file.get());
  vq::bench::RunEndSteps();
  benchmark::Shutdown();
  return 0;
}
