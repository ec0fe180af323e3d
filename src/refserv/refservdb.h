// The reference server's references database: one SQLite file of the data
// folder, open under the references base's alias, whose item save/load
// interface the served collections read and write through. Every commit a
// client makes is written there before it is answered, so nothing waits for
// the stop. The tables come from the item classes of the collections.
#pragma once

#include <string>

namespace vq {

class TReferentCollection;

inline constexpr const char* kRefServDatabaseName = "vq7.sqlite";

class TRefServDatabase {
 public:
  explicit TRefServDatabase(std::string file) : file_(std::move(file)) {}
  ~TRefServDatabase();
  TRefServDatabase(const TRefServDatabase&) = delete;
  TRefServDatabase& operator=(const TRefServDatabase&) = delete;

  // Opens the file (creating it when missing) as the references base.
  void Open();
  // Creates the table of each registered collection whose table is missing,
  // with its generator (the highest ident in use + 1).
  void EnsureTables();
  // The number of tables created by EnsureTables so far.
  int CreatedTables() const { return created_; }
  // Drops the references base and closes the file.
  void Close();
  const std::string& File() const { return file_; }

 private:
  std::string file_;
  bool open_ = false;
  int created_ = 0;
};

// Creates in the open database of alias the tables of the registered
// collections that a station keeps in its local database, those missing;
// answers how many it created.
int EnsureLocalDataTables(const std::string& alias);

// The text the version list shows for the database: file and structure version.
std::string RefServDatabaseText(const std::string& file);

}  // namespace vq
