# The script parser's and compiler's fuzz targets, built like the core library's:
# libFuzzer in the fuzz build, else a replay of the seeds and their mutations
# labelled script. The parser target takes raw text; the compiler target turns
# its bytes into well-typed programs.
if(NOT have_libfuzzer)
  add_executable(fuzz_scriptparser_replay scriptparser_fuzz.cpp)
  target_link_libraries(fuzz_scriptparser_replay PRIVATE vq_fuzz_replay_main vq_script)
  add_test(NAME fuzz_scriptparser_replay
           COMMAND fuzz_scriptparser_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus_scriptparser 20000)
  set_tests_properties(fuzz_scriptparser_replay PROPERTIES LABELS script TIMEOUT 300)
  add_executable(fuzz_scriptcompiler_replay scriptcompiler_fuzz.cpp)
  target_link_libraries(fuzz_scriptcompiler_replay PRIVATE vq_fuzz_replay_main vq_script)
  add_test(NAME fuzz_scriptcompiler_replay
           COMMAND fuzz_scriptcompiler_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus_scriptcompiler 5000)
  set_tests_properties(fuzz_scriptcompiler_replay PROPERTIES LABELS script TIMEOUT 300)
else()
  # The engine's sources, which no other library of the fuzz build holds,
  # compiled once for both targets (in batches, as the libraries are).
  set(engine_dir ${PROJECT_SOURCE_DIR}/src/script/engine)
  add_library(fuzz_script_engine OBJECT ${engine_dir}/bind.cpp ${engine_dir}/builtins.cpp ${engine_dir}/compiler.cpp
              ${engine_dir}/compiler_exprs.cpp ${engine_dir}/lexer.cpp ${engine_dir}/runtime.cpp)
  target_include_directories(fuzz_script_engine PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(fuzz_script_engine PUBLIC vq_rtl)
  vq_unity(fuzz_script_engine 8)
  vq_fuzz_target(scriptparser CORPUS corpus_scriptparser LABEL script
    SOURCES scriptparser_fuzz.cpp LIBS fuzz_script_engine vq_rtl)
  vq_fuzz_target(scriptcompiler CORPUS corpus_scriptcompiler LABEL script
    SOURCES scriptcompiler_fuzz.cpp LIBS fuzz_script_engine vq_rtl)
endif()
