# Fuzz targets of the QDB files: the database file and the ".bls" blob file,
# seeded with files made by vq7qdb and the blob-file code. The units under test
# are compiled into the targets so coverage guides the search.
set(qdb_fuzz_units
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/scrambler.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdblow.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdbpages.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdbrecords.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdbcheck.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdbnotify.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdbtext.cpp)
function(vq_qdb_fuzz name source corpus)
  if(NOT have_libfuzzer)
    add_executable(fuzz_${name}_replay ${source} replay_main.cpp)
    target_link_libraries(fuzz_${name}_replay PRIVATE vq_localdb)
    add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name}_replay ${CMAKE_CURRENT_SOURCE_DIR}/${corpus} 2000)
    set_tests_properties(fuzz_${name}_replay PROPERTIES LABELS qdb TIMEOUT 300)
    return()
  endif()
  add_executable(fuzz_${name} ${source} ${ARGN})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE vq_rtl)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${corpus})
  add_test(NAME fuzz_${name}_corpus_dir COMMAND ${CMAKE_COMMAND} -E make_directory ${work})
  set_tests_properties(fuzz_${name}_corpus_dir PROPERTIES FIXTURES_SETUP fuzz_${name}_corpus LABELS qdb)
  add_test(NAME fuzz_${name}_bounded
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   $<TARGET_FILE:fuzz_${name}> -max_total_time=${VQ_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=1024
                   ${work} ${CMAKE_CURRENT_SOURCE_DIR}/${corpus})
  set_tests_properties(fuzz_${name}_bounded PROPERTIES LABELS qdb TIMEOUT 600 FIXTURES_REQUIRED fuzz_${name}_corpus)
endfunction()

vq_qdb_fuzz(qdbfile qdbfile_fuzz.cpp corpus_qdbfile ${qdb_fuzz_units})
vq_qdb_fuzz(blobfile blobfile_fuzz.cpp corpus_blobfile ${PROJECT_SOURCE_DIR}/src/localdb/qdb/blobfile.cpp)
