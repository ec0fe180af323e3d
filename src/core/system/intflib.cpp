#include "core/system/intflib.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace vq {

VQ_BEGIN_CLASS(tInterfaceCommon)
VQ_IMPLEMENTS(iVQ7CommonInterface);
VQ_END_CLASS

namespace {

struct Module {
  std::mutex mutex;
  std::vector<tInterfaceCommon*> instances;
  iInterfaceAllocator* allocator = nullptr;
  void (*lastGone)() = nullptr;
};

Module& Mod() {
  static Module m;
  return m;
}

}  // namespace

tInterfaceCommon::tInterfaceCommon(int32_t data) : Data(data) {
  Module& m = Mod();
  std::lock_guard lock(m.mutex);
  for (auto& slot : m.instances)
    if (!slot) {
      slot = this;
      return;
    }
  const size_t used = m.instances.size();
  m.instances.resize(used + 4, nullptr);
  m.instances[used] = this;
}

tInterfaceCommon::~tInterfaceCommon() {
  Module& m = Mod();
  void (*proc)() = nullptr;
  {
    std::lock_guard lock(m.mutex);
    bool any = false;
    for (auto& slot : m.instances) {
      if (slot == this) slot = nullptr;
      any = any || slot;
    }
    if (!any) proc = m.lastGone;
  }
  if (proc) proc();
}

int tInterfaceCommon::InstanceSlots() {
  std::lock_guard lock(Mod().mutex);
  return static_cast<int>(Mod().instances.size());
}

int tInterfaceCommon::InstanceCount() {
  std::lock_guard lock(Mod().mutex);
  int n = 0;
  for (auto* p : Mod().instances) n += p != nullptr;
  return n;
}

void tInterfaceCommon::VersionRecord(tInterfaceVersion& version) {
  version.Version = 3;
  version.Number = static_cast<int16_t>(Number2());
}

void tInterfaceCommon::ErrorText(int32_t code, char* buffer, int32_t size) {
  StrToBuffer(code == 5 ? "Exception \"%s\"" : "", buffer, size);
}

const char* tInterfaceCommon::Text(int index) {
  if (index < 0 || index >= 5) return "";
  return Texts[index].c_str();
}

void tInterfaceCommon::GetInfo(int32_t kind, char*& buffer) {
  std::string text;
  switch (kind) {
    case -7:
      text = std::to_string(Data);
      break;
    case -6:
      text = Text3();
      break;
    case -5:
      text = Flag() ? "1" : "0";
      break;
    case -4:
      text = GetOwnModuleName();
      break;
    case -3:
      text = std::to_string(Number1());
      break;
    case -2:
      text = Text2();
      break;
    case -1:
      text = std::to_string(Number2());
      break;
    default:
      return;
  }
  iInterfaceAllocator* allocator = Mod().allocator;
  if (text.empty() || !allocator) return;
  buffer = allocator->Allocate(static_cast<int32_t>(text.size()));
  if (buffer) std::memcpy(buffer, text.data(), text.size());
}

void SetInterfaceAllocator(iInterfaceAllocator* allocator) { Mod().allocator = allocator; }
void SetLastInstanceGoneProc(void (*proc)()) { Mod().lastGone = proc; }

void StrToBuffer(const std::string& text, char* buffer, int32_t size) {
  if (size <= 0 || !buffer) return;
  if (static_cast<int64_t>(text.size()) < size) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  } else {
    std::memcpy(buffer, text.data(), static_cast<size_t>(size));
  }
}

void* GetOwnModuleHandle() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetOwnModuleHandle), &info) == 0) return nullptr;
  return info.dli_fbase;
}

std::string GetOwnModuleName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetOwnModuleHandle), &info) == 0 || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace vq
