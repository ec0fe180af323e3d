# Fuzz target of the DB-sync readers of outside files: the 7z reader and the
# journal reader, seeded with journals packed by vq7dbsync and by 7zz.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
find_package(OpenSSL REQUIRED)
find_package(pugixml REQUIRED)
if(NOT have_libfuzzer)
  add_executable(fuzz_dbsync_replay dbsync_fuzz.cpp)
  target_link_libraries(fuzz_dbsync_replay PRIVATE vq_fuzz_replay_main vq_dbsync)
  add_test(NAME fuzz_dbsync_replay COMMAND fuzz_dbsync_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus_dbsync 3000)
  set_tests_properties(fuzz_dbsync_replay PROPERTIES LABELS dbsync TIMEOUT 300)
else()
  # The readers and the one database unit their records use; the database
  # library itself would bring the SQLite drivers and the reference store.
  vq_fuzz_target(dbsync CORPUS corpus_dbsync LABEL dbsync
    SOURCES dbsync_fuzz.cpp
            ${PROJECT_SOURCE_DIR}/src/refload/dbsync/sevenzip.cpp
            ${PROJECT_SOURCE_DIR}/src/refload/dbsync/dbsyncjournal.cpp
            ${PROJECT_SOURCE_DIR}/src/refload/dbsync/dbsyncnames.cpp
            ${PROJECT_SOURCE_DIR}/src/localdb/base/dbvalue.cpp
    LIBS vq_core pugixml::pugixml OpenSSL::Crypto PkgConfig::LZMA)
endif()
