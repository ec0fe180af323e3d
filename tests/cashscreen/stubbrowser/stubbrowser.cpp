// A browser plug-in that renders nothing: it records the messages it gets,
// hands out handles 0, 1, 2, ... and, when the test asks, calls back with a
// solid frame (on a thread of its own) or with raw bytes.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
typedef int (*TBMPLibCallback)(int handle, char* buffer, int length);
}

namespace {
std::mutex gLock;
TBMPLibCallback gCallback = nullptr;
int gNextHandle = 0;
std::vector<std::string> gMessages;

void Put16(std::string& b, std::uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string& b, std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }

// A 24-bit bottom-up bitmap file of one colour (0xRRGGBB).
std::string SolidBitmap(int width, int height, std::uint32_t rgb) {
  const int stride = (width * 3 + 3) & ~3;
  std::string b = "BM";
  Put32(b, 54 + stride * height);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, width);
  Put32(b, height);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  std::string row(stride, '\0');
  for (int x = 0; x < width; ++x) {
    row[x * 3] = static_cast<char>(rgb & 0xFF);
    row[x * 3 + 1] = static_cast<char>((rgb >> 8) & 0xFF);
    row[x * 3 + 2] = static_cast<char>((rgb >> 16) & 0xFF);
  }
  for (int y = 0; y < height; ++y) b += row;
  return b;
}
}  // namespace

extern "C" {

int BMPInitBitmap(TBMPLibCallback callback) {
  std::lock_guard<std::mutex> lock(gLock);
  gCallback = callback;
  gMessages.push_back("init " + std::to_string(gNextHandle));
  return gNextHandle++;
}

int BMPBitmapActn(int handle, const char* message) {
  std::lock_guard<std::mutex> lock(gLock);
  gMessages.push_back(std::to_string(handle) + ":" + message);
  return 0;
}

int BMPBitmapDone(int handle) {
  std::lock_guard<std::mutex> lock(gLock);
  gMessages.push_back("done " + std::to_string(handle));
  return -1;
}

// --- the test's side

int StubMessageCount() {
  std::lock_guard<std::mutex> lock(gLock);
  return static_cast<int>(gMessages.size());
}

// Copies message i (cut to size - 1) into out; its full length.
int StubMessage(int i, char* out, int size) {
  std::lock_guard<std::mutex> lock(gLock);
  const std::string& m = gMessages.at(static_cast<std::size_t>(i));
  std::strncpy(out, m.c_str(), static_cast<std::size_t>(size - 1));
  out[size - 1] = '\0';
  return static_cast<int>(m.size());
}

void StubClear() {
  std::lock_guard<std::mutex> lock(gLock);
  gMessages.clear();
}

// A solid frame for handle, delivered from another thread; the callback's answer.
int StubSendFrame(int handle, int width, int height, unsigned rgb) {
  std::string frame = SolidBitmap(width, height, rgb);
  int result = -1;
  std::thread([&] {
    result = gCallback ? gCallback(handle, frame.data(), static_cast<int>(frame.size())) : -1;
  }).join();
  return result;
}

// The callback with the bytes as they are.
int StubSendBytes(int handle, char* bytes, int length) { return gCallback ? gCallback(handle, bytes, length) : -1; }
}
