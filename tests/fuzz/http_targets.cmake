# The XML query interface's fuzz target over the HTTP library: libFuzzer in
# the fuzz build, else a replay of the seeds and their mutations labelled http.
find_package(pugixml REQUIRED)
if(NOT have_libfuzzer)
  add_executable(fuzz_xmlquery_replay xmlquery_fuzz.cpp)
  target_link_libraries(fuzz_xmlquery_replay PRIVATE vq_fuzz_replay_main vq_http pugixml::pugixml)
  add_test(NAME fuzz_xmlquery_replay
           COMMAND fuzz_xmlquery_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus_xmlquery 20000)
  set_tests_properties(fuzz_xmlquery_replay PROPERTIES LABELS http TIMEOUT 300)
else()
  # The executor and the reading commands with the few units they call, over
  # the reference library: linking the HTTP library would instrument the
  # domain's and the local database's units too, the most of this build.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
  # It and the reading commands define the same file-local helper: one batch would clash.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/refload/colxml.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  vq_fuzz_target(xmlquery CORPUS corpus_xmlquery LABEL http
    SOURCES xmlquery_fuzz.cpp xmlquery_params.cpp
            ${PROJECT_SOURCE_DIR}/src/http/xmlexec.cpp ${PROJECT_SOURCE_DIR}/src/http/xmlrefcmds.cpp
            ${PROJECT_SOURCE_DIR}/src/http/xmllogger.cpp ${PROJECT_SOURCE_DIR}/src/http/metrics.cpp
            ${PROJECT_SOURCE_DIR}/src/refload/colxml.cpp ${PROJECT_SOURCE_DIR}/src/refload/propsfilter.cpp
    LIBS vq_refs pugixml::pugixml PkgConfig::PCRE2)
endif()
