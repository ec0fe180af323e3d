# The script compiler's fuzz target, built like the core library's: libFuzzer
# under clang, else a replay of the seeds and their mutations labelled script.
if(NOT have_libfuzzer)
  add_executable(fuzz_scriptparser_replay scriptparser_fuzz.cpp replay_main.cpp)
  target_link_libraries(fuzz_scriptparser_replay PRIVATE vq_script)
  add_test(NAME fuzz_scriptparser_replay
           COMMAND fuzz_scriptparser_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus_scriptparser 20000)
  set_tests_properties(fuzz_scriptparser_replay PROPERTIES LABELS script TIMEOUT 300)
else()
  # The engine's sources are compiled into the target so coverage guides the search.
  set(engine_dir ${PROJECT_SOURCE_DIR}/src/script/engine)
  add_executable(fuzz_scriptparser scriptparser_fuzz.cpp ${engine_dir}/builtins.cpp ${engine_dir}/compiler.cpp
                                   ${engine_dir}/compiler_exprs.cpp ${engine_dir}/lexer.cpp ${engine_dir}/runtime.cpp)
  target_include_directories(fuzz_scriptparser PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(fuzz_scriptparser PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_scriptparser PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_scriptparser PRIVATE vq_rtl)
  # The engine's sources in one batch, as the library compiles them.
  set_source_files_properties(scriptparser_fuzz.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  vq_unity(fuzz_scriptparser 8)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus_scriptparser)
  add_test(NAME fuzz_scriptparser_corpus_dir COMMAND ${CMAKE_COMMAND} -E make_directory ${work})
  set_tests_properties(fuzz_scriptparser_corpus_dir PROPERTIES FIXTURES_SETUP fuzz_scriptparser_corpus LABELS script)
  add_test(NAME fuzz_scriptparser_bounded
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   $<TARGET_FILE:fuzz_scriptparser> -max_total_time=${VQ_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=1024
                   ${work} ${CMAKE_CURRENT_SOURCE_DIR}/corpus_scriptparser)
  set_tests_properties(fuzz_scriptparser_bounded PROPERTIES LABELS script TIMEOUT 600
                       FIXTURES_REQUIRED fuzz_scriptparser_corpus)
endif()
