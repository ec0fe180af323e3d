#include "http/xmllogger.h"

#include <openssl/rand.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <thread>

#include "core/system/errors.h"
#include "core/system/profiler.h"
#include "http/xmlexec.h"

namespace vq {

namespace fs = std::filesystem;

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

void LogFileError(std::string_view text) {
  try {
    WriteToLog(5, "OVALISERR(99):" + std::string(text));
  } catch (...) {
  }
}

std::string GuidText() {
  unsigned char bytes[16];
  RAND_bytes(bytes, sizeof bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string AnswerFileName(const std::string& requestFile) {
  std::string out = requestFile;
  if (const auto p = out.find("_in.xml"); p != std::string::npos) out.replace(p, 7, "_out.xml");
  return out;
}

// The one thread that writes and deletes log files, in queue order.
class TXmlLogThread {
 public:
  TXmlLogThread() : thread_([this] { Execute(); }) {}
  ~TXmlLogThread() {
    {
      std::lock_guard g(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void QueueLogTask(std::function<void()> task) {
    {
      std::lock_guard g(lock_);
      queue_.push_back(std::move(task));
      ++queued_;
    }
    wake_.notify_all();
  }

  void Flush() {
    std::unique_lock g(lock_);
    const std::uint64_t target = queued_;
    done_.wait(g, [&] { return finished_ >= target; });
  }

 private:
  void Execute() {
    std::unique_lock g(lock_);
    while (true) {
      wake_.wait_for(g, std::chrono::seconds(60), [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) {
        if (stop_) return;
        continue;
      }
      auto task = std::move(queue_.front());
      queue_.pop_front();
      g.unlock();
      try {
        task();
      } catch (const std::exception& e) {
        LogFileError(std::string("Error in TXmlLogThread.ProcessOneTask: ") + e.what());
      }
      g.lock();
      ++finished_;
      done_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> queue_;
  std::uint64_t queued_ = 0, finished_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

TXmlLogThread& GetXmlLogThread() {
  static TXmlLogThread thread;
  return thread;
}

// A log write or delete that took this long leaves a line in the error log.
constexpr int32_t kSlowLogTaskMs = 1000;

void WriteLogFile(const std::string& name, const std::string& text) {
  const auto profiler = NewProfilerInfo();
  std::error_code ec;
  fs::create_directories(fs::path(name).parent_path(), ec);
  if (ec) LogFileError("Can't create dir " + fs::path(name).parent_path().string() + ": " + ec.message());
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) LogFileError("Error writing file " + name);
  LogSlowOperation(*profiler, kSlowLogTaskMs, "TXmlLogWriteFileTask.RunTask: " + name);
}

void DeleteLogPair(const std::string& name) {
  const auto profiler = NewProfilerInfo();
  std::error_code ec;
  if (fs::exists(name, ec) && !fs::remove(name, ec)) LogFileError("Cannot delete file " + name + ": " + ec.message());
  const std::string answer = AnswerFileName(name);
  if (answer != name && fs::exists(answer, ec) && !fs::remove(answer, ec))
    LogFileError("Cannot delete file " + answer + ": " + ec.message());
  LogSlowOperation(*profiler, kSlowLogTaskMs, "TXmlLogDeleteFileTask.RunTask: " + name);
}

struct TVq7LogFile {
  std::string Name;
  std::string FullName;
  fs::file_time_type Date{};
};

// The files of one folder and prefix, oldest first, and its running number.
class TLogFilesList {
 public:
  explicit TLogFilesList(TXmlLogParams params) : params_(std::move(params)) { FillFilesList(); }

  std::string NewFileName() {
    std::lock_guard g(lock_);
    std::string name;
    while (true) {
      name = baseName_;
      if (params_.FilesNumRule == TXmlLogFileNumRule::nrNum) {
        name += std::to_string(++counter_);
      } else {
        name += GuidText();
      }
      name += "_in.xml";
      std::error_code ec;
      if (params_.FilesNumRule == TXmlLogFileNumRule::nrGuid || !fs::exists(name, ec)) break;
    }
    files_.push_back({fs::path(name).filename().string(), name, {}});
    return name;
  }

  void AddFile(const std::string& fullName) {
    std::lock_guard g(lock_);
    files_.push_back({fs::path(fullName).filename().string(), fullName, {}});
  }

  void TrimFiles() {
    std::lock_guard g(lock_);
    while (params_.MaxLogFiles != 0 && static_cast<int>(files_.size()) > params_.MaxLogFiles) {
      const std::string oldest = files_.front().FullName;
      GetXmlLogThread().QueueLogTask([oldest] { DeleteLogPair(oldest); });
      files_.pop_front();
    }
  }

 private:
  void FillFilesList() {
    if (params_.LogDir.empty()) return;
    baseName_ = (fs::path(params_.LogDir) / params_.LogFilePref).string();
    std::error_code ec;
    fs::create_directories(params_.LogDir, ec);
    if (ec) LogFileError("Can not create directory: '" + params_.LogDir + "' (error code: " + ec.message() + ")");
    std::vector<TVq7LogFile> found;
    for (fs::directory_iterator it(params_.LogDir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string name = it->path().filename().string();
      if (name.size() < params_.LogFilePref.size() + 4 ||
          name.compare(0, params_.LogFilePref.size(), params_.LogFilePref) != 0 ||
          name.compare(name.size() - 4, 4, ".xml") != 0)
        continue;
      found.push_back({name, it->path().string(), it->last_write_time(ec)});
    }
    std::sort(found.begin(), found.end(), [](const TVq7LogFile& a, const TVq7LogFile& b) {
      return a.Date != b.Date ? a.Date < b.Date : a.Name < b.Name;
    });
    std::lock_guard g(lock_);
    files_.assign(found.begin(), found.end());
    counter_ = 0;
    if (files_.empty() || params_.FilesNumRule == TXmlLogFileNumRule::nrGuid) return;
    const std::string& newest = files_.back().Name;
    const auto p = newest.find(params_.LogFilePref);
    const auto u = newest.find('_');
    if (p == std::string::npos || u == std::string::npos || u < p + params_.LogFilePref.size()) return;
    const std::string number = newest.substr(p + params_.LogFilePref.size(), u - p - params_.LogFilePref.size());
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) return;
    counter_ = std::stoi(number);
  }

  TXmlLogParams params_;
  std::mutex lock_;
  std::deque<TVq7LogFile> files_;
  int counter_ = 0;
  std::string baseName_;
};

struct TFileLists {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<TLogFilesList>> lists;
};

TFileLists& FileLists() {
  static TFileLists* lists = new TFileLists;
  return *lists;
}

TLogFilesList& GetFilesList(const TXmlLogParams& params) {
  TFileLists& all = FileLists();
  std::lock_guard g(all.lock);
  auto& list = all.lists[params.LogDir + "/" + params.LogFilePref];
  if (!list) list = std::make_unique<TLogFilesList>(params);
  return *list;
}

struct TMaskedAttributes {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> pairs;
};

TMaskedAttributes& MaskedAttributes() {
  static TMaskedAttributes* registry = new TMaskedAttributes;
  return *registry;
}

// The last element named name in document order, not searching inside a match.
pugi::xml_node LastElement(pugi::xml_node node, const char* name) {
  pugi::xml_node last;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (std::string_view(child.name()) == name) {
      last = child;
    } else if (pugi::xml_node inner = LastElement(child, name)) {
      last = inner;
    }
  }
  return last;
}

}  // namespace

bool TXmlLogParams::ShouldLogCommand(std::string_view name) const {
  const std::string list = ";" + UpperText(NoLogQueries) + ";";
  if (list.find(";" + UpperText(name) + ";") != std::string::npos) return false;
  // A hidden command is never logged; a name with "=" names flags, not a command.
  return name.find('=') != std::string_view::npos || (GetXMLFunctionFlags(name) & xfHidden) == 0;
}

std::string MaskLogText(std::string_view text, const std::vector<std::string>& maskedValues) {
  std::string out(text);
  for (const std::string& value : maskedValues) {
    if (value.empty()) continue;
    const std::string upperValue = UpperText(value);
    for (std::size_t p = 0; p + value.size() <= out.size();) {
      bool same = true;
      for (std::size_t i = 0; i < value.size() && same; ++i) same = UpperAscii(out[p + i]) == upperValue[i];
      if (same) {
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(p), value.size(), 'X');
        p += value.size();
      } else {
        ++p;
      }
    }
  }
  return out;
}

void RegisterMaskedLogAttribute(const std::string& elementName, const std::string& attributeName) {
  TMaskedAttributes& registry = MaskedAttributes();
  std::lock_guard g(registry.lock);
  const std::pair<std::string, std::string> pair(elementName, attributeName);
  // A pair registered again (a second start-up in one process) masks each value once.
  if (std::find(registry.pairs.begin(), registry.pairs.end(), pair) == registry.pairs.end())
    registry.pairs.push_back(pair);
}

bool TXmlLogger::NeedLog(const pugi::xml_document& request) const {
  if (params_.LogDir.empty()) return false;
  const pugi::xml_node root = request.document_element();
  if (!root) return false;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string name = UpperText(child.name());
    if (name != "VQ7COMMAND" && name != "VQ7COMMAND2" && name != "VQ7CMD") continue;
    if (params_.ShouldLogCommand(child.attribute("CMD").value())) return true;
  }
  return false;
}

TXmlLogRequest TXmlLogger::CollectMaskedValues(const pugi::xml_document& request) const {
  std::vector<std::pair<std::string, std::string>> pairs;
  {
    TMaskedAttributes& registry = MaskedAttributes();
    std::lock_guard g(registry.lock);
    pairs = registry.pairs;
  }
  TXmlLogRequest log;
  for (const auto& [element, attribute] : pairs) {
    const pugi::xml_node node = LastElement(request, element.c_str());
    if (!node) continue;
    const char* value = node.attribute(attribute.c_str()).value();
    if (*value) log.MaskedValues.emplace_back(value);
  }
  return log;
}

void TXmlLogger::LogInput(std::string_view text, TXmlLogRequest& log) const {
  log.FileName.clear();
  if (params_.LogDir.empty()) return;
  TLogFilesList& list = GetFilesList(params_);
  log.FileName = list.NewFileName();
  GetXmlLogThread().QueueLogTask(
      [name = log.FileName, masked = MaskLogText(text, log.MaskedValues)] { WriteLogFile(name, masked); });
  list.TrimFiles();
}

void TXmlLogger::LogOutput(std::string_view text, const TXmlLogRequest& log) const {
  if (log.FileName.empty() || params_.LogDir.empty()) return;
  const std::string answer = AnswerFileName(log.FileName);
  GetXmlLogThread().QueueLogTask(
      [answer, masked = MaskLogText(text, log.MaskedValues)] { WriteLogFile(answer, masked); });
  GetFilesList(params_).AddFile(answer);
}

void TXmlLogger::DeleteLog(const std::string& requestFileName) const {
  GetXmlLogThread().QueueLogTask([requestFileName] { DeleteLogPair(requestFileName); });
}

void FlushXmlLog() { GetXmlLogThread().Flush(); }

}  // namespace vq
