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
  vq_fuzz_target(xmlquery CORPUS corpus_xmlquery LABEL http
    SOURCES xmlquery_fuzz.cpp
    LIBS vq_http pugixml::pugixml)
endif()
