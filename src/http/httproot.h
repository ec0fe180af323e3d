// The web GUI root: the pages, style sheet, pictures and scripts the program
// carries, found by the request's path without regard to case and read once;
// for testing, the files listed in "httpTestFileList.txt" when enabled.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "http/httpserver.h"

namespace vq {

// One embedded file: its upper-case resource name ("HTTP-ROOT/WEBGUI/INDEX.HTM") and bytes.
struct TEmbeddedResource {
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
};

// The program's embedded files, sorted by name.
const TEmbeddedResource* EmbeddedResources(std::size_t& count);
// The MIME type of a path by its extension: a built-in map, then /etc/mime.types;
// "application/octet-stream" when neither knows it.
std::string MimeTypeOfPath(std::string_view path);

// Safe for concurrent requests.
class THTTPHttpRoot : public IHTTPContentManager {
 public:
  // useTestFileList: serve the lines of "httpTestFileList.txt" in the current
  // folder (any URL to any local file), read anew on each request.
  explicit THTTPHttpRoot(bool useTestFileList = false);
  ~THTTPHttpRoot() override;
  // Each root owns its cache: a copy would share it and free it twice.
  THTTPHttpRoot(const THTTPHttpRoot&) = delete;
  THTTPHttpRoot& operator=(const THTTPHttpRoot&) = delete;
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override;
  // How many resources were read into the cache so far.
  int ResourceReads() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq
