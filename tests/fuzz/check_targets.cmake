# The check model's stored form, over a stored check the target builds itself.
# Only the replay driver: in the fuzz build the check model and the domain
# under it would be instrumented too, a large share of that build's time.
if(NOT have_libfuzzer)
  add_executable(fuzz_checkstream_replay checkstream_fuzz.cpp)
  target_include_directories(fuzz_checkstream_replay PRIVATE ${PROJECT_SOURCE_DIR}/tests/check
                                                             ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_checkstream_replay PRIVATE vq_fuzz_replay_main vq_check)
  add_test(NAME fuzz_checkstream_replay
           COMMAND fuzz_checkstream_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus_checkstream 20000)
  set_tests_properties(fuzz_checkstream_replay PROPERTIES LABELS check TIMEOUT 300)
endif()
