# The screen-stream decoder of a cash station's remote view, over the
# designers library.
find_package(Qt6 REQUIRED COMPONENTS Gui)
if(NOT have_libfuzzer)
  add_executable(fuzz_spystream_replay spystream_fuzz.cpp)
  target_include_directories(fuzz_spystream_replay PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_spystream_replay PRIVATE vq_fuzz_replay_main vq_designers Qt6::Gui)
  add_test(NAME fuzz_spystream_replay
           COMMAND fuzz_spystream_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus_spystream 20000)
  set_tests_properties(fuzz_spystream_replay PROPERTIES LABELS designers TIMEOUT 300 COST 20)
else()
  # The decoder unit alone: the rest of the designers library is not what is searched.
  vq_fuzz_target(spystream CORPUS corpus_spystream LABEL designers
    SOURCES spystream_fuzz.cpp ${PROJECT_SOURCE_DIR}/src/designers/remoteview/spystream.cpp LIBS vq_core Qt6::Gui)
endif()
