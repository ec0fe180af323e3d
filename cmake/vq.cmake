# Helpers shared by every folder: one static library per src/ folder, one
# GoogleTest executable per library, one benchmark program per bench/ folder.

# Sources are listed by hand; a .cpp file lying in the folder but missing from
# the list would silently drop out of the build (a test file would never run),
# so configuring stops and names it.
function(vq_check_listed kind sources)
  file(GLOB_RECURSE present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(f IN LISTS present)
    if(NOT f IN_LIST sources)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${f} is not listed in the SOURCES of ${kind}")
    endif()
  endforeach()
endfunction()

# vq_add_library(name SOURCES ... [PUBLIC ...] [PRIVATE ...]) builds vq_<name> from the
# listed sources of src/<name>. PUBLIC names what its headers need (consumers get it
# too); PRIVATE what only its sources use.
function(vq_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  vq_check_listed(vq_${name} "${A_SOURCES}")
  add_library(vq_${name} STATIC ${A_SOURCES})
  target_include_directories(vq_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vq_${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
endfunction()

# vq_add_test(name [SHARDS n] SOURCES ... [LIBS ...]) builds tests_<name> from the listed
# sources of tests/<name> and
# registers it with CTest under the label <name> as n shards (default 2), each one
# process running its share of the cases in random order: a case that leans on
# another's leftovers shows up, and start-up is paid once per shard, not per case.
function(vq_add_test name)
  cmake_parse_arguments(A "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT "startup.cpp" IN_LIST A_SOURCES)
    message(FATAL_ERROR "tests/${name}/startup.cpp must define vq::test::StartTestProgram() (see tests/support/test_main.h)")
  endif()
  if(NOT A_SHARDS)
    set(A_SHARDS 2)
  endif()
  vq_check_listed(tests_${name} "${A_SOURCES}")
  add_executable(tests_${name} ${A_SOURCES})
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

# vq_add_bench(name SOURCES ... [LIBS ...]) builds bench_<name> from the listed sources of bench/<name>.
function(vq_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  vq_check_listed(bench_${name} "${A_SOURCES}")
  add_executable(bench_${name} ${A_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
