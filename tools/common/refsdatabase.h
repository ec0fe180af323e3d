// The tools' way to read a references database (the vq7.sqlite of a
// reference server's data folder) as the reference server reads it: a
// station that talks to nobody starts the reference manager over the
// database and loads every collection. Needs task 0 held by the caller.
#pragma once

#include <memory>
#include <string>

namespace vq {
class TNetKernel;
}

namespace vq::tools {

class TReferencesDatabase {
 public:
  // Raises when the database cannot be opened or the manager does not start.
  TReferencesDatabase(const std::string& database, const std::string& programName, const std::string& stationName);
  ~TReferencesDatabase();
  TReferencesDatabase(const TReferencesDatabase&) = delete;
  TReferencesDatabase& operator=(const TReferencesDatabase&) = delete;

 private:
  std::unique_ptr<TNetKernel> kernel_;
};

}  // namespace vq::tools
