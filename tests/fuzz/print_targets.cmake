# The print tool's readers, a stored layout and a stored data source, over the
# headless print library (see CMakeLists.txt).
if(NOT have_libfuzzer)
  add_executable(fuzz_printreaders_replay printreaders_fuzz.cpp)
  target_link_libraries(fuzz_printreaders_replay PRIVATE vq_fuzz_replay_main vq_print)
  add_test(NAME fuzz_printreaders_replay
           COMMAND fuzz_printreaders_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus_printreaders 20000)
  set_tests_properties(fuzz_printreaders_replay PROPERTIES LABELS print TIMEOUT 300)
else()
  vq_fuzz_target(printreaders CORPUS corpus_printreaders LABEL print SOURCES printreaders_fuzz.cpp LIBS vq_print)
endif()
