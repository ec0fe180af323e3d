// The database kinds a configuration names (ini value DataBaseKind) and the
// local-database driver class each one selects.
#pragma once

#include <string>

#include "core/system/errors.h"
#include "localdb/base/dbintf.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EBaseKindError, Exception);

// The default kind of a configuration that names none.
inline constexpr const char* kDefaultDataBaseKind = "SQLiteCMN";

// The driver class of a kind, matched without regard to case; an unknown
// kind raises EBaseKindError.
TVQDBIntfClass GetDatabaseDriverClass(const std::string& kind);

}  // namespace vq
