// The local data base of a station (alias "local_db"): opened from its file
// when the structure version fits, with its own item save/load interface
// (DATAVERSIONS, no record stamps) kept process-wide.
#pragma once

#include <cstdint>
#include <string>

#include "refs/storage/itemsaveload.h"

namespace vq {

// The structure version this program needs of the local data base.
inline constexpr std::int32_t kLocalDataStructureVersion = 806050010;
inline constexpr const char* kLocalDataAlias = "local_db";
inline constexpr const char* kLocalDataBaseName = "local_db.abs";

// False (nothing left open) when the file is missing or its structure
// version does not fit; the driver is the reference database's class (plain
// SQLite when none is set).
bool OpenLocalDatas(const std::string& fileName, const std::string& password, bool readOnly);
// The interface made by OpenLocalDatas; null before.
IPtr<IItemSaveLoadIntf> LocalDatasSaveLoad();
// Drops the interface and closes the alias (end of the process, tests).
void CloseLocalDatas();

}  // namespace vq
