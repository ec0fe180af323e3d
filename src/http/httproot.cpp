#include "http/httproot.h"

#include <strings.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

const std::map<std::string, std::string>& MimeTable() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t;
    std::ifstream in("/etc/mime.types");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string type, ext;
      words >> type;
      while (words >> ext) t.emplace(Lower(ext), type);
    }
    // The built-in map wins: the pages must come out as text/html whatever the system says.
    for (const auto& [ext, type] :
         std::initializer_list<std::pair<const char*, const char*>>{{"htm", "text/html"},
                                                                    {"html", "text/html"},
                                                                    {"css", "text/css"},
                                                                    {"js", "application/javascript"},
                                                                    {"gif", "image/gif"},
                                                                    {"jpg", "image/jpeg"},
                                                                    {"jpeg", "image/jpeg"},
                                                                    {"png", "image/png"},
                                                                    {"ico", "image/x-icon"},
                                                                    {"xml", "text/xml"},
                                                                    {"txt", "text/plain"},
                                                                    {"json", "application/json"},
                                                                    {"svg", "image/svg+xml"}})
      t[ext] = type;
    return t;
  }();
  return table;
}

}  // namespace

std::string MimeTypeOfPath(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  const auto& table = MimeTable();
  const auto it = table.find(Lower(path.substr(dot + 1)));
  return it == table.end() ? "application/octet-stream" : it->second;
}

struct THTTPHttpRoot::Impl {
  bool useTestFileList = false;
  mutable std::mutex lock;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> cache;
  int reads = 0;

  std::shared_ptr<const std::string> Resource(const std::string& document) {
    const std::string key = Upper("HTTP-ROOT" + document);
    std::size_t count = 0;
    const TEmbeddedResource* table = EmbeddedResources(count);
    const TEmbeddedResource* end = table + count;
    const auto it =
        std::lower_bound(table, end, key, [](const TEmbeddedResource& r, const std::string& k) { return r.Name < k; });
    if (it == end || it->Name != key) return nullptr;
    std::lock_guard g(lock);
    auto& slot = cache[key];
    if (!slot) {
      slot = std::make_shared<const std::string>(reinterpret_cast<const char*>(it->Data), it->Size);
      ++reads;
    }
    return slot;
  }

  bool TestFile(const std::string& document, std::string& content) const {
    std::ifstream list("httpTestFileList.txt");
    if (!list) return false;
    std::string line;
    while (std::getline(list, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto eq = line.find('=');
      if (eq == std::string::npos || strcasecmp(line.substr(0, eq).c_str(), document.c_str()) != 0) continue;
      std::ifstream file(line.substr(eq + 1), std::ios::binary);
      if (!file) throw Exception("A file of the test file list cannot be opened");
      std::ostringstream out;
      out << file.rdbuf();
      content = out.str();
      return true;
    }
    return false;
  }
};

THTTPHttpRoot::THTTPHttpRoot(bool useTestFileList) : impl_(std::make_unique<Impl>()) {
  impl_->useTestFileList = useTestFileList;
}

THTTPHttpRoot::~THTTPHttpRoot() = default;

int THTTPHttpRoot::ResourceReads() const {
  std::lock_guard g(impl_->lock);
  return impl_->reads;
}

bool THTTPHttpRoot::HandleRequest(const THTTPRequest& request, THTTPResponse& response) {
  if (auto content = impl_->Resource(request.Document)) {
    response.SetContentStream(*content);
  } else {
    std::string file;
    if (!impl_->useTestFileList || !impl_->TestFile(request.Document, file)) return false;
    response.SetContentStream(std::move(file));
  }
  response.ContentType = MimeTypeOfPath(request.Document);
  return true;
}

}  // namespace vq
