# Fuzz target of the DB-sync readers of outside files: the 7z reader and the
# journal reader, seeded with journals packed by vq7dbsync and by 7zz. The
# readers are compiled into the target so coverage guides the search.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
find_package(OpenSSL REQUIRED)
find_package(pugixml REQUIRED)
if(NOT have_libfuzzer)
  add_executable(fuzz_dbsync_replay dbsync_fuzz.cpp replay_main.cpp)
  target_link_libraries(fuzz_dbsync_replay PRIVATE vq_dbsync)
  add_test(NAME fuzz_dbsync_replay COMMAND fuzz_dbsync_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus_dbsync 3000)
  set_tests_properties(fuzz_dbsync_replay PROPERTIES LABELS dbsync TIMEOUT 300)
else()
  add_executable(fuzz_dbsync dbsync_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/src/refload/dbsync/sevenzip.cpp
    ${PROJECT_SOURCE_DIR}/src/refload/dbsync/dbsyncjournal.cpp
    ${PROJECT_SOURCE_DIR}/src/refload/dbsync/dbsyncnames.cpp)
  target_include_directories(fuzz_dbsync PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(fuzz_dbsync PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_dbsync PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_dbsync PRIVATE vq_localdb vq_core pugixml::pugixml OpenSSL::Crypto PkgConfig::LZMA)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus_dbsync)
  add_test(NAME fuzz_dbsync_corpus_dir COMMAND ${CMAKE_COMMAND} -E make_directory ${work})
  set_tests_properties(fuzz_dbsync_corpus_dir PROPERTIES FIXTURES_SETUP fuzz_dbsync_corpus LABELS dbsync)
  add_test(NAME fuzz_dbsync_bounded
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   $<TARGET_FILE:fuzz_dbsync> -max_total_time=${VQ_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=1024
                   ${work} ${CMAKE_CURRENT_SOURCE_DIR}/corpus_dbsync)
  set_tests_properties(fuzz_dbsync_bounded PROPERTIES LABELS dbsync TIMEOUT 600 FIXTURES_REQUIRED fuzz_dbsync_corpus)
endif()
