# Fuzz targets of the core library: the LZW decoder and the component-stream
# conversions, built like the object reader's (see CMakeLists.txt).
function(vq_core_fuzz name source corpus)
  if(NOT have_libfuzzer)
    add_executable(fuzz_${name}_replay ${source} replay_main.cpp)
    target_link_libraries(fuzz_${name}_replay PRIVATE vq_core)
    add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name}_replay ${CMAKE_CURRENT_SOURCE_DIR}/${corpus} 20000)
    set_tests_properties(fuzz_${name}_replay PROPERTIES LABELS core TIMEOUT 300)
    return()
  endif()
  add_executable(fuzz_${name} ${source} ${ARGN})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE vq_core)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${corpus})
  add_test(NAME fuzz_${name}_corpus_dir COMMAND ${CMAKE_COMMAND} -E make_directory ${work})
  set_tests_properties(fuzz_${name}_corpus_dir PROPERTIES FIXTURES_SETUP fuzz_${name}_corpus LABELS core)
  add_test(NAME fuzz_${name}_bounded
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   $<TARGET_FILE:fuzz_${name}> -max_total_time=${VQ_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=1024
                   ${work} ${CMAKE_CURRENT_SOURCE_DIR}/${corpus})
  set_tests_properties(fuzz_${name}_bounded PROPERTIES LABELS core TIMEOUT 600 FIXTURES_REQUIRED fuzz_${name}_corpus)
endfunction()

# The units under test are compiled into the targets so coverage guides the search.
vq_core_fuzz(lzw lzw_fuzz.cpp corpus_lzw ${PROJECT_SOURCE_DIR}/src/core/lzw.cpp)
vq_core_fuzz(componentstream componentstream_fuzz.cpp corpus_componentstream
             ${PROJECT_SOURCE_DIR}/src/core/componentstream.cpp)
