// The fixture of the edit, creation and exclusive-mode tests: the process is
// the reference server (local record locks live there), and a journal
// records every notification a collection sends.
#pragma once

#include <string>
#include <vector>

#include "refs/items/refnotify.h"
#include "refs_fixture.h"

namespace vq::test {

// Journals "<b|a><change type>:<ident>" of every notification it receives.
class TNotifyJournal {
 public:
  void Attach(TReferentCollection* c) {
    c->Notifications().Add(true, NotifyMethod<&TNotifyJournal::Before>(this));
    c->Notifications().Add(false, NotifyMethod<&TNotifyJournal::After>(this));
  }
  int Count(const std::string& entry) const {
    int n = 0;
    for (const std::string& e : Entries) n += e == entry;
    return n;
  }
  std::vector<std::string> Entries;

 private:
  void Before(const TNotifyArgs& a) {
    Entries.push_back("b" + std::to_string(a.ChangeType) + ":" + std::to_string(a.Ident));
  }
  void After(const TNotifyArgs& a) {
    Entries.push_back("a" + std::to_string(a.ChangeType) + ":" + std::to_string(a.Ident));
  }
};

class EditFixture : public RefsFixture {
 protected:
  EditFixture() {
    IsRefServer = true;
    StationName = "Station1";
  }

  // Runs f in a new task and answers, through signal kDone, the code of the
  // ProcessErrorException it raised (0: none, -1: another exception).
  static constexpr int32_t kDone = 100;
  static void RunInTask(const std::string& name, std::function<void()> f) {
    NewTask(
        [f = std::move(f)] {
          intptr_t code = 0;
          try {
            f();
          } catch (const ProcessErrorException& e) {
            code = e.Code;
          } catch (...) {
            code = -1;
          }
          SendSignal(0, kDone, code, 0);
        },
        0, nullptr, name);
  }
};

}  // namespace vq::test
