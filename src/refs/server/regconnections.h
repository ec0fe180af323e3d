// The stations connected to this reference manager with the program version
// each one runs, so that data served to a station (collection data, event
// items, blobs) can be written in a form its version reads. Used by the
// remote-call handlers and the event writer on kernel tasks, which hold the
// baton: not locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// One connected station.
struct TRegisteredConnect {
  std::string Name;     // the station's network name
  std::string Version;  // its program version text
  int32_t Kind = 0;     // kinds 1, 2 and 5 read event data
};

class TRegisteredConnects {
 public:
  int Count() const { return static_cast<int>(records_.size()); }
  // The record at index; ERangeError outside the list.
  TRegisteredConnect& At(int index);
  // The first record named name without regard to case; null when none.
  TRegisteredConnect* FindByName(std::string_view name);
  // Version of the station named name; empty when it is not registered.
  std::string ConnectionVersionOf(std::string_view name);
  // Appends the versions of the records of kind 1, 2 and 5 in order; true.
  bool CollectClientVersions(std::vector<std::string>& list);
  // Changing the list; OnChange follows each change.
  void Add(TRegisteredConnect record);
  void Delete(int index);
  void Clear();
  std::function<void(TRegisteredConnects& sender)> OnChange;

 private:
  void Changed();
  std::vector<std::unique_ptr<TRegisteredConnect>> records_;
};

// The process's registry, created on first use.
TRegisteredConnects& GetRegisteredConnects();
// Frees the registry (shutdown, tests); the next use creates an empty one.
void FreeRegisteredConnects();

}  // namespace vq
