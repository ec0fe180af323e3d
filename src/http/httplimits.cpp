// The body blocks and the process's large-allocation threshold: large
// blocks get their own mappings, so memory of ended bodies goes back.
#include <malloc.h>
#include <sys/mman.h>

#include <mutex>
#include <new>

#include "http/httplimits_p.h"
#include "http/httpserver.h"

namespace vq {

void* AllocateBodyBlock(std::size_t bytes) {
  if (bytes < kMappedBodyBlock) return ::operator new(bytes);
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void FreeBodyBlock(void* block, std::size_t bytes) {
  if (bytes < kMappedBodyBlock) return ::operator delete(block);
  ::munmap(block, bytes);
}

void FixLargeAllocationThreshold() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedAllocation));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kMappedAllocation));
  });
}

}  // namespace vq
