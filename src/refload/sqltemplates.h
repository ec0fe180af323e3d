// The SQL statement templates of the item classes whose rows are not keyed by
// the plain SIFR column (packed composite keys, per-station rows), registered
// in the shared SQL query store before the collections load.
#pragma once

#include <span>

namespace vq {

// One class's four templates; an empty Delete means the class has none.
struct TLoaderSQLTemplate {
  const char* ItemClass;
  const char* Select;
  const char* Delete;
  const char* Update;
  const char* Insert;
};

std::span<const TLoaderSQLTemplate> LoaderSQLTemplates();

// Registers the templates of every listed class the class registry knows
// (and lets TClassificatorGroup keep its own SIFR field). Repeating it
// changes nothing.
void RegisterLoaderSQLTemplates();

}  // namespace vq
