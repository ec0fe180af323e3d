# Fuzz targets of the core library: the LZW decoder and the component-stream
# conversions, over the library itself (see CMakeLists.txt).
function(vq_core_fuzz name source corpus)
  if(NOT have_libfuzzer)
    add_executable(fuzz_${name}_replay ${source})
    target_link_libraries(fuzz_${name}_replay PRIVATE vq_fuzz_replay_main vq_core)
    add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name}_replay ${CMAKE_CURRENT_SOURCE_DIR}/${corpus} 20000)
    set_tests_properties(fuzz_${name}_replay PROPERTIES LABELS core TIMEOUT 300)
    return()
  endif()
  vq_fuzz_target(${name} CORPUS ${corpus} LABEL core SOURCES ${source} LIBS vq_core)
endfunction()

vq_core_fuzz(lzw lzw_fuzz.cpp corpus_lzw)
vq_core_fuzz(componentstream componentstream_fuzz.cpp corpus_componentstream)
