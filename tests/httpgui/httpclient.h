// A curl run off the GUI thread while the GUI loop goes on, since the
// endpoints under test wait for the GUI thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace vq::test {

struct THttpAnswer {
  int Status = 0;
  std::string Headers;
  std::string Body;
};

// POSTs body (GET when empty and post is false) to url with Basic
// credentials user:password (none when user is empty).
inline THttpAnswer CurlRequest(const std::string& folder, const std::string& url, const std::string& user,
                               const std::string& password, const std::string& body, bool post) {
  static std::atomic<int> serial{0};
  const std::string tag = folder + "/curl" + std::to_string(++serial);
  std::string command = "curl -s --max-time 30 -D '" + tag + ".h' -o '" + tag + ".b' -w '%{http_code}'";
  if (!user.empty()) command += " -u '" + user + ":" + password + "'";
  if (post) {
    std::ofstream(tag + ".in", std::ios::binary) << body;
    command += " -H 'Content-Type: text/xml' --data-binary '@" + tag + ".in'";
  }
  command += " '" + url + "'";
  THttpAnswer answer;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 64> code{};
    answer.Status = std::atoi(fgets(code.data(), code.size(), p) ? code.data() : "0");
    pclose(p);
  }
  auto read = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  answer.Headers = read(tag + ".h");
  answer.Body = read(tag + ".b");
  return answer;
}

}  // namespace vq::test
