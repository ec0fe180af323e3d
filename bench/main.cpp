// The main of every benchmark program: the library's own, except that a CSV
// report is written once all cases have run. The library's CSV writer takes
// its columns from the first case it is given and aborts on a counter that a
// later case adds; given every run at once it takes the union of them all, and
// a case without one of the counters leaves its field empty. A run that ended
// in an error gets no counter fields from it: its row is completed with empty
// ones, so that every row has the header's columns.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "atend.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// The fields of one CSV line; a quote opens or closes a quoted field unless
// escaped with a backslash, as the library writes error messages.
std::size_t CountFields(const std::string& line) {
  std::size_t fields = 1;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && quoted)
      ++i;
    else if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == ',' && !quoted)
      ++fields;
  }
  return fields;
}

// Every line after the header completed with empty fields to the header's count.
std::string CompleteRows(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  std::size_t columns = 0;
  while (std::getline(in, line)) {
    const std::size_t fields = CountFields(line);
    if (columns == 0) columns = fields;
    if (fields < columns) line.append(columns - fields, ',');
    out += line + '\n';
  }
  return out;
}

class TWholeCSVReporter : public benchmark::CSVReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override { runs_.insert(runs_.end(), runs.begin(), runs.end()); }
  void Finalize() override {
    if (!runs_.empty()) {
      std::ostream& out = GetOutputStream();
      std::ostringstream text;
      SetOutputStream(&text);
      benchmark::CSVReporter::ReportRuns(runs_);
      SetOutputStream(&out);
      out << CompleteRows(text.str());
    }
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
