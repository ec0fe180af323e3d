# Helpers shared by every folder: one static library per src/ folder, one
# GoogleTest executable per library, one benchmark program per bench/ folder.

# vq_add_library(name [LIBS ...]) builds vq_<name> from the sources of
# src/<name> (subfolders included) and links exactly the libraries named.
function(vq_add_library name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(NOT srcs)
    # A folder with headers only (or none yet) still gives a target to link.
    add_library(vq_${name} INTERFACE)
    target_include_directories(vq_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vq_${name} INTERFACE ${A_LIBS})
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(vq_${name} STATIC ${srcs})
  target_include_directories(vq_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vq_${name} PUBLIC ${A_LIBS})
endfunction()

# vq_add_test(name [SHARDS n] [LIBS ...]) builds tests_<name> from tests/<name> and
# registers it with CTest under the label <name> as n shards (default 2), each one
# process running its share of the cases in random order: a case that leans on
# another's leftovers shows up, and start-up is paid once per shard, not per case.
function(vq_add_test name)
  cmake_parse_arguments(A "" "SHARDS" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/startup.cpp)
    message(FATAL_ERROR "tests/${name}/startup.cpp must define vq::test::StartTestProgram() (see tests/support/test_main.h)")
  endif()
  if(NOT A_SHARDS)
    set(A_SHARDS 2)
  endif()
  add_executable(tests_${name} ${srcs})
  target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # vq_test_main (tests/support) runs the program's StartTestProgram (its startup.cpp).
  target_link_libraries(tests_${name} PRIVATE ${A_LIBS} vq_test_main GTest::gtest GTest::gmock)
  math(EXPR last "${A_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME tests_${name}.${shard} COMMAND tests_${name} --gtest_shuffle
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(tests_${name}.${shard} PROPERTIES LABELS ${name}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# vq_add_bench(name [LIBS ...]) builds bench_<name> from bench/<name>.
function(vq_add_bench name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(bench_${name} ${srcs})
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
