// Column fill: a property editor whose cells are cheaper to read for a whole
// column at once (one pass over the data behind them) fills the object
// grid's column in bulk. Tables built for one fill are shared with the other
// columns of the same refresh through the grid's fill cache.
//
// GUI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vq {

class TObject;

// What the columns of one grid refresh share; emptied when the grid's cells
// are invalidated, so a table never outlives the data it was read from.
class TvqColumnFillCache {
 public:
  // The shared table under key, made by make on first use.
  template <class T, class Make>
  T& Get(const std::string& key, Make make) {
    std::shared_ptr<void>& slot = tables_[key];
    if (!slot) slot = std::shared_ptr<T>(make());
    return *static_cast<T*>(slot.get());
  }
  void Clear() { tables_.clear(); }

 private:
  std::map<std::string, std::shared_ptr<void>> tables_;
};

// Implemented by a property editor besides its per-object value text.
class IvqColumnFiller {
 public:
  virtual ~IvqColumnFiller() = default;
  // texts[i] gets what the editor's value text would give for objects[i];
  // a failure leaves the grid to read the cells one by one.
  virtual void FillColumnTexts(const std::vector<TObject*>& objects, TvqColumnFillCache& cache,
                               std::vector<std::string>& texts) = 0;
};

}  // namespace vq
