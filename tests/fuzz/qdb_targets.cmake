# Fuzz targets of the QDB files: the database file and the ".bls" blob file,
# seeded with files made by vq7qdb and the blob-file code. The QDB units they
# reach compile once, in one batch, into a small library of the fuzz build that
# both link (the database library would bring the SQLite drivers and the
# reference store).
set(qdb_fuzz_units
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/scrambler.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdblow.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdbpages.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdbrecords.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdbcheck.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdbnotify.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/qdbtext.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/qdb/blobfile.cpp
  ${PROJECT_SOURCE_DIR}/src/localdb/base/sharemode.cpp)
if(have_libfuzzer)
  add_library(fuzz_qdb_units STATIC ${qdb_fuzz_units})
  target_include_directories(fuzz_qdb_units PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(fuzz_qdb_units PUBLIC vq_rtl)
  vq_unity(fuzz_qdb_units 8)
endif()
function(vq_qdb_fuzz name source corpus)
  if(NOT have_libfuzzer)
    add_executable(fuzz_${name}_replay ${source})
    target_link_libraries(fuzz_${name}_replay PRIVATE vq_fuzz_replay_main vq_localdb)
    add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name}_replay ${CMAKE_CURRENT_SOURCE_DIR}/${corpus} 2000)
    set_tests_properties(fuzz_${name}_replay PROPERTIES LABELS qdb TIMEOUT 300)
    return()
  endif()
  vq_fuzz_target(${name} CORPUS ${corpus} LABEL qdb SOURCES ${source} LIBS fuzz_qdb_units)
endfunction()

vq_qdb_fuzz(qdbfile qdbfile_fuzz.cpp corpus_qdbfile)
vq_qdb_fuzz(blobfile blobfile_fuzz.cpp corpus_blobfile)
