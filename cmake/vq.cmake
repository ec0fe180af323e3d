# Helpers shared by every folder: one static library per src/ folder, one
# GoogleTest executable per library, one benchmark program per bench/ folder.
#
# Build time: every target precompiles the standard headers it is likely to use
# (and Qt's or GoogleTest's where it links them), so no unit parses them again;
# a target whose files were checked for clashing names may also say UNITY and is
# then compiled in batches of files (see vq_unity).

option(VQ_PCH "Precompile the standard, Qt and GoogleTest headers of each target" ON)
option(VQ_UNITY "Compile the targets marked UNITY in batches of files" ON)
set(VQ_TEST_OPT -O0 CACHE STRING
  "Optimisation of the test programs' own code in optimised builds (empty: the build type's)")

# The standard headers most units include. A header that is not used costs a unit
# next to nothing once precompiled, so the list is generous.
set(VQ_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef> <cstdint>
  <cstdio> <cstdlib> <cstring> <deque> <exception> <filesystem> <fstream> <functional>
  <limits> <map> <memory> <mutex> <optional> <set> <span> <sstream> <stdexcept> <string>
  <string_view> <thread> <unordered_map> <utility> <vector>)
set(VQ_PCH_QT
  <QApplication> <QDialog> <QEvent> <QImage> <QLabel> <QLineEdit> <QMainWindow> <QMdiArea>
  <QMdiSubWindow> <QPainter> <QPointer> <QPushButton> <QString> <QTimer> <QVBoxLayout> <QWidget>)
# GoogleTest only: no test uses GoogleMock's matchers or mocks, and every unit
# of a test program would load its 15 MB share of the header.
set(VQ_PCH_TEST <gtest/gtest.h>)

# Precompiled headers, with GCC and clang. GCC 12 may then report false
# -Warray-bounds or -Wstringop-overflow warnings in standard code inlined into a
# unit that it keeps quiet about when the headers are read as text: such a unit
# sets the source property SKIP_PRECOMPILE_HEADERS (see src/refs/CMakeLists.txt).
# Clang stamps a precompiled header with its build time unless told not to, and
# ccache then never reuses a unit compiled with it. The fuzz build (small, and
# instrumented) reads the headers as text.
if(VQ_PCH AND NOT VQ_FUZZ_BUILD AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  set(VQ_USE_PCH ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
else()
  set(VQ_USE_PCH OFF)
endif()

# vq_precompile(target [QT] [TEST] [SHARE group]) gives target its precompiled
# headers. Targets of one SHARE group (executables of the same kind: GCC accepts a
# header precompiled for another target only where the flags match) use the first
# one's, so it is compiled once, not once per program.
function(vq_precompile target)
  if(NOT VQ_USE_PCH)
    return()
  endif()
  cmake_parse_arguments(P "QT;TEST" "SHARE" "" ${ARGN})
  if(P_SHARE)
    get_property(first GLOBAL PROPERTY VQ_PCH_OF_${P_SHARE})
    if(first)
      target_precompile_headers(${target} REUSE_FROM ${first})
      return()
    endif()
    set_property(GLOBAL PROPERTY VQ_PCH_OF_${P_SHARE} ${target})
  endif()
  set(headers ${VQ_PCH_STD})
  if(P_QT)
    list(APPEND headers ${VQ_PCH_QT})
  endif()
  if(P_TEST)
    list(APPEND headers ${VQ_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# True when one of the libraries in the list (or one they link) is Qt.
function(vq_uses_qt out)
  set(result OFF)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo lib)
    # Before the target check: Qt's imported targets exist only in the folders
    # that looked Qt up.
    if(lib MATCHES "^Qt6::")
      set(result ON)
      break()
    endif()
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(type ${lib} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(more ${lib} LINK_LIBRARIES)
      if(more)
        list(APPEND todo ${more})
      endif()
    endif()
    get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND todo ${more})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vq_unity(target batch) compiles the .cpp sources of target in batches of `batch`
# files: one generated file per batch includes them, so the headers they share are
# parsed and their inline code compiled once per batch. The generated files name
# the sources by their path from the project root, not by an absolute path, so a
# second checkout in another folder produces the same files and the compiler
# cache hits there too. Files in one batch share anonymous namespaces and static
# names: a target marked UNITY must keep those distinct. A file with the source
# property SKIP_UNITY_BUILD_INCLUSION (for example one with definitions of its
# own) is compiled alone.
#
# A program links a batch whole as soon as it needs one of its files, and with it
# whatever the others register at start-up (a required hook it then does not set).
# Files with the source property VQ_UNITY_GROUP are batched only with the files of
# the same group, so the units over a library that some programs leave out (the
# inspector's editors) batch among themselves: set_source_files_properties(a.cpp
# b.cpp PROPERTIES VQ_UNITY_GROUP editors).
function(vq_unity target batch)
  if(NOT VQ_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(members "")
  set(groups "")
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    get_source_file_property(group ${src} VQ_UNITY_GROUP)
    if(NOT group)
      # The files of no group keep the batch names they always had.
      set(group "")
    elseif(NOT group MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "${target}: VQ_UNITY_GROUP of ${src} must be a plain name, not ${group}")
    endif()
    if(NOT "x${group}" IN_LIST groups)
      list(APPEND groups "x${group}")
      set(files_${group} "")
    endif()
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${dir})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    list(APPEND files_${group} ${rel})
    list(APPEND members ${src})
  endforeach()
  if(NOT members)
    return()
  endif()
  set(generated "")
  foreach(g IN LISTS groups)
    string(SUBSTRING ${g} 1 -1 group)
    set(prefix "")
    if(group)
      set(prefix "${group}_")
    endif()
    set(content "")
    set(count 0)
    set(index 0)
    foreach(rel IN LISTS files_${group})
      string(APPEND content "#include \"${rel}\"\n")
      math(EXPR count "${count} + 1")
      if(count EQUAL batch)
        file(CONFIGURE OUTPUT ${out}/${prefix}batch${index}.cpp CONTENT "${content}" @ONLY)
        list(APPEND generated ${out}/${prefix}batch${index}.cpp)
        math(EXPR index "${index} + 1")
        set(content "")
        set(count 0)
      endif()
    endforeach()
    if(count GREATER 0)
      file(CONFIGURE OUTPUT ${out}/${prefix}batch${index}.cpp CONTENT "${content}" @ONLY)
      list(APPEND generated ${out}/${prefix}batch${index}.cpp)
    endif()
  endforeach()
  set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes the included files for headers and would warn about each class of a
    # file that holds a member of a type from that file's anonymous namespace.
    set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  target_sources(${target} PRIVATE ${generated})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# Sources are listed by hand; a .cpp file lying in the folder but missing from
# the list would silently drop out of the build (a test file would never run),
# so configuring stops and names it.
function(vq_check_listed kind sources)
  file(GLOB_RECURSE present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A subfolder with a CMakeLists.txt of its own lists its sources there.
  file(GLOB_RECURSE own RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(c IN LISTS own)
    get_filename_component(d ${c} DIRECTORY)
    list(FILTER present EXCLUDE REGEX "^${d}/")
  endforeach()
  foreach(f IN LISTS present)
    if(NOT f IN_LIST sources)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${f} is not listed in the SOURCES of ${kind}")
    endif()
  endforeach()
endfunction()

# vq_add_library(name [UNITY [BATCH n]] SOURCES ... [PUBLIC ...] [PRIVATE ...]) builds
# vq_<name> from the listed sources of src/<name>. PUBLIC names what its headers need
# (consumers get it too); PRIVATE what only its sources use. UNITY compiles it in
# batches of n files (default 16): say it only once its files keep their file-local
# names distinct (see vq_unity). Every unit first pays a second or two for what the
# precompiled header's inline code instantiates, and a batch emits the optimised
# inline code its files share once: batches of 16 take less CPU time than of 8.
function(vq_add_library name)
  cmake_parse_arguments(A "UNITY" "BATCH" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  vq_check_listed(vq_${name} "${A_SOURCES}")
  add_library(vq_${name} STATIC ${A_SOURCES})
  target_include_directories(vq_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vq_${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
  # The listed sources, before any batching (the fuzz targets compile some again).
  set_target_properties(vq_${name} PROPERTIES VQ_SOURCES "${A_SOURCES}")
  vq_uses_qt(qt vq_${name})
  # The libraries compile with the same flags, so each kind shares one.
  if(qt)
    vq_precompile(vq_${name} QT SHARE qtlibs)
  else()
    vq_precompile(vq_${name} SHARE libs)
  endif()
  if(A_UNITY)
    if(NOT A_BATCH)
      set(A_BATCH 16)
    endif()
    # After the folder's CMakeLists.txt, which may still mark files to keep out.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL vq_unity vq_${name} ${A_BATCH})")
  endif()
endfunction()

# A hung test program fails with its name instead of holding CI until its job
# limit: well above the slowest shard's time on a loaded 2-core machine (the
# shell's took 7 minutes on 8 cores shared by eight builds).
set(VQ_TEST_TIMEOUT 900 CACHE STRING "Seconds a test may run before CTest ends it")

# Gives every test of the current folder without a TIMEOUT of its own the
# default one; vq_add_test arranges it for its folder, other folders that add
# tests call it at their end (cmake_language(DEFER CALL vq_default_timeouts)).
function(vq_default_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t IN LISTS tests)
    get_test_property(${t} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${t} PROPERTIES TIMEOUT ${VQ_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()

# vq_demo_tests(test...) lets the tests copy the demo data folder that one setup
# test of the run makes (tests/CMakeLists.txt), instead of each test process
# running vq7refserv --init-demo for seconds of its own: they require its
# fixture and find the folder in VQ_TEST_DEMO (tests/support/childprocess.h).
function(vq_demo_tests)
  set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED vq_demo
    ENVIRONMENT_MODIFICATION "VQ_TEST_DEMO=set:${VQ_TEST_DEMO_FOLDER}")
endfunction()

# vq_add_test(name [SHARDS n] [UNITY [BATCH n]] [DEMO] SOURCES ... [LIBS ...]) builds tests_<name>
# from the listed sources of tests/<name> (UNITY as for vq_add_library) and
# registers it with CTest under the label <name> as n shards (default 2), each one
# process running its share of the cases in random order: a case that leans on
# another's leftovers shows up, and start-up is paid once per shard, not per case.
# DEMO: its cases copy the run's demo data folder (vq_demo_tests). COST: about
# the seconds a shard takes; CTest starts the costlier tests first, so a run
# without its timings of an earlier one (a fresh clone) leaves no long shard
# running alone at the end.
function(vq_add_test name)
  cmake_parse_arguments(A "UNITY;DEMO" "SHARDS;BATCH;COST" "SOURCES;LIBS" ${ARGN})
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
  # The test code itself unoptimised: its long case bodies of assertions take
  # GCC's -O2 twice as long to compile as -O1, and -O1 half as long again as -O0
  # (most of a test unit's time), while what the cases run stays in the
  # libraries, which keep their optimisation (and the benchmarks theirs): the
  # heaviest programs ran 6% longer than at -O1.
  if(VQ_TEST_OPT)
    target_compile_options(tests_${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:${VQ_TEST_OPT}>)
  endif()
  vq_uses_qt(qt tests_${name})
  if(qt AND NOT "Qt6::Test" IN_LIST A_LIBS)
    # A Qt program links Qt's test library even where it uses none of it: GCC
    # takes a precompiled header only where the definitions match (the library
    # adds QT_TESTLIB_LIB), so the program shares the other Qt programs' header
    # instead of compiling one of its own.
    find_package(Qt6 REQUIRED COMPONENTS Test)
    target_link_libraries(tests_${name} PRIVATE Qt6::Test)
  endif()
  if(TARGET Qt6::Test)
    # Qt's test library defines the program's source and build folders as
    # absolute paths for QTEST_MAIN and QFINDTESTDATA, which these GoogleTest
    # programs do not use: every unit's command line would name the checkout, so
    # the compiler cache would miss in a second clone and the programs could not
    # share one precompiled header.
    get_target_property(defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER defs EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${defs}")
  endif()
  if(qt)
    # Same flags and definitions in each: one precompiled header for them all.
    vq_precompile(tests_${name} QT TEST SHARE qttests)
  else()
    vq_precompile(tests_${name} TEST SHARE tests)
  endif()
  if(A_UNITY)
    if(NOT A_BATCH)
      # Twice the libraries' batch: a test unit's time goes mostly to the
      # code GoogleTest's macros expand to inline helpers and fixtures, which a
      # batch emits once for all its files (two batches of 8 merged take a fifth
      # less), and every unit first pays some 3 CPU seconds instantiating what
      # the inline code of its precompiled header uses, while a library unit's
      # optimised code costs the same in any batch.
      set(A_BATCH 32)
    endif()
    # After the folder's CMakeLists.txt, which may still mark files to keep out.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL vq_unity tests_${name} ${A_BATCH})")
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME tests_${name}.${shard} COMMAND tests_${name} --gtest_shuffle
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(tests_${name}.${shard} PROPERTIES LABELS ${name}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${shard}")
    if(A_DEMO)
      vq_demo_tests(tests_${name}.${shard})
    endif()
    if(A_COST)
      set_tests_properties(tests_${name}.${shard} PROPERTIES COST ${A_COST})
    endif()
  endforeach()
  # Once per folder, at its end: the folder may add tests of its own after this.
  get_property(deferred DIRECTORY PROPERTY VQ_TIMEOUTS_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY VQ_TIMEOUTS_DEFERRED ON)
    cmake_language(DEFER CALL vq_default_timeouts)
  endif()
endfunction()

# vq_add_bench(name [UNITY [BATCH n]] SOURCES ... [LIBS ...]) builds bench_<name> from the
# listed sources of bench/<name> (UNITY as for vq_add_library).
function(vq_add_bench name)
  cmake_parse_arguments(A "UNITY" "BATCH" "SOURCES;LIBS" ${ARGN})
  vq_check_listed(bench_${name} "${A_SOURCES}")
  add_executable(bench_${name} ${A_SOURCES})
  set_property(GLOBAL APPEND PROPERTY VQ_BENCH_PROGRAMS bench_${name})
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} vq_bench_main benchmark::benchmark)
  vq_uses_qt(qt bench_${name})
  if(qt)
    vq_precompile(bench_${name} QT SHARE qtbench)
  else()
    vq_precompile(bench_${name} SHARE bench)
  endif()
  if(A_UNITY)
    if(NOT A_BATCH)
      set(A_BATCH 8)
    endif()
    # After the folder's CMakeLists.txt, which may still mark files to keep out.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL vq_unity bench_${name} ${A_BATCH})")
  endif()
endfunction()

# vq_source_definitions(file NAME="value"...) gives one source file of the current
# folder paths into the build or source folder: each NAME becomes a constant
# string defined in a small generated unit of the file's target, and the file
# declares it (extern const char NAME[];). The file itself then compiles the same
# in every checkout, so the compiler cache serves it in a second clone, and it
# keeps its precompiled header and unity batch; only the generated unit, a few
# lines, names the checkout.
function(vq_source_definitions file)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  set(owner "")
  foreach(t IN LISTS targets)
    get_target_property(sources ${t} SOURCES)
    if(sources AND file IN_LIST sources)
      set(owner ${t})
      break()
    endif()
  endforeach()
  if(NOT owner)
    message(FATAL_ERROR "vq_source_definitions: no target of ${CMAKE_CURRENT_SOURCE_DIR} lists ${file}")
  endif()
  get_filename_component(stem ${file} NAME_WE)
  set(content "// Generated by vq_source_definitions for ${file}.\n")
  foreach(definition IN LISTS ARGN)
    if(NOT definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
      message(FATAL_ERROR "vq_source_definitions: ${definition} is not NAME=\"value\"")
    endif()
    string(APPEND content "extern const char ${CMAKE_MATCH_1}[];\nconst char ${CMAKE_MATCH_1}[] = ${CMAKE_MATCH_2};\n")
  endforeach()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${owner}_paths/${stem}_paths.cpp)
  file(GENERATE OUTPUT ${generated} CONTENT "${content}")
  target_sources(${owner} PRIVATE ${generated})
  # Nothing to share with the target's batches or its precompiled header.
  set_source_files_properties(${generated} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# vq_write_library_graph(file) writes, for each library defined under src/, its
# folder (from src/), its name and the libraries of ours it links, one library a
# line: scripts/foldergraph --links checks against it that every folder's
# includes follow the libraries it links. Called deferred at the end of the top
# folder, once every target exists.
function(vq_write_library_graph file)
  set(dirs ${PROJECT_SOURCE_DIR}/src)
  set(content "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(NOT type MATCHES "^(STATIC|SHARED|MODULE)_LIBRARY$")
        continue()
      endif()
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${dir})
      set(line "${folder} ${t}")
      get_target_property(links ${t} LINK_LIBRARIES)
      foreach(l IN LISTS links)
        if(TARGET ${l} AND NOT l MATCHES "::")
          string(APPEND line " ${l}")
        endif()
      endforeach()
      string(APPEND content "${line}\n")
    endforeach()
  endwhile()
  file(WRITE ${file} "${content}")
endfunction()
