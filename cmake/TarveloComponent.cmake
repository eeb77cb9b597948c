# Every target made from here on is ours: TarveloDeps, included before, made the third-party ones.
add_compile_options(${TARVELO_WARNING_FLAGS} ${TARVELO_WERROR_FLAGS})

# Precompiled headers: the standard library for our libraries and programs, and GoogleTest besides
# for the test programs. Parsing them took a third to a half of a typical file's compile. Each set
# is precompiled once, by a target of its own, and the others reuse it: a precompiled header only
# serves compiles with the same options, so targets whose options differ (i386, -O0) go without.
set(TARVELO_PCH_STD <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <filesystem> <fstream> <functional> <iterator> <limits> <map> <memory> <mutex> <optional>
    <ostream> <set> <span> <sstream> <string> <string_view> <system_error> <thread> <unordered_map>
    <utility> <vector>)
# Without a timestamp in it, a header precompiled in one folder is byte for byte the one of another,
# so the compiler cache serves both and the files using it.
set(TARVELO_PCH_CREATE_OPTIONS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(TARVELO_PCH_CREATE_OPTIONS -Xclang -fno-pch-timestamp)
endif()
if(TARVELO_PCH)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/tarvelo_pch.cpp CONTENT "")
  add_library(tarvelo_pch_library STATIC ${PROJECT_BINARY_DIR}/tarvelo_pch.cpp)
  add_library(tarvelo_pch_tests STATIC ${PROJECT_BINARY_DIR}/tarvelo_pch.cpp)
  target_link_libraries(tarvelo_pch_tests PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(tarvelo_pch_tests PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1 -g1>)
  target_precompile_headers(tarvelo_pch_library PRIVATE ${TARVELO_PCH_STD})
  target_precompile_headers(tarvelo_pch_tests PRIVATE ${TARVELO_PCH_STD} <gtest/gtest.h> <gmock/gmock.h>)
  foreach(_t tarvelo_pch_library tarvelo_pch_tests)
    target_compile_options(${_t} PRIVATE ${TARVELO_PCH_CREATE_OPTIONS})
  endforeach()
endif()

# tarvelo_pch(<target> library|tests [header]): the target's C++ reuses that set of precompiled
#   headers, or, given one of its own headers that most of its files include, precompiles the
#   standard library with that header for itself.
function(tarvelo_pch target kind)
  if(NOT TARVELO_PCH)
    return()
  endif()
  if(ARGC GREATER 2)
    target_precompile_headers(${target} PRIVATE ${TARVELO_PCH_STD} ${ARGV2})
    target_compile_options(${target} PRIVATE ${TARVELO_PCH_CREATE_OPTIONS})
  else()
    set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM tarvelo_pch_${kind})
  endif()
  get_target_property(_srcs ${target} SOURCES)
  list(FILTER _srcs INCLUDE REGEX "\\.c$")
  if(_srcs)
    set_source_files_properties(${_srcs} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# tarvelo_library(<name> [DEPS targets...] [PRIVATE_DEPS targets...] [PRECOMPILE header])
#   A component library tarvelo_<name> (alias tarvelo::<name>) from src/**.cpp, with public
#   headers in include/ (included as <tarvelo/<name>/...>). PRECOMPILE names a header under include/
#   that most of its files include, precompiled for the library alone.
function(tarvelo_library name)
  cmake_parse_arguments(A "" "PRECOMPILE" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  if(NOT _srcs)
    # Headers only, until the component's first source arrives.
    add_library(tarvelo_${name} INTERFACE)
    target_include_directories(tarvelo_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(tarvelo_${name} INTERFACE ${A_DEPS})
    add_library(tarvelo::${name} ALIAS tarvelo_${name})
    return()
  endif()
  add_library(tarvelo_${name} STATIC ${_srcs})
  add_library(tarvelo::${name} ALIAS tarvelo_${name})
  target_include_directories(tarvelo_${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(tarvelo_${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  tarvelo_batches_later(tarvelo_${name})
  if(A_PRECOMPILE)
    # By its include path, so that the generated header names no folder of this checkout.
    tarvelo_pch(tarvelo_${name} library <${A_PRECOMPILE}>)
  else()
    tarvelo_pch(tarvelo_${name} library)
  endif()
endfunction()

# Libraries and test programs compile their C++ files eight at a time, through one file per batch
#   that includes them: the headers they share, most of a compile, are parsed once a batch (about
#   half the processor time). The batch files name their sources relative to the build tree's place
#   in the checkout (CMake's own unity files hold absolute paths), so clones in other folders still
#   share the compiler cache. The batches are made at the end of the folder, so that
#   tarvelo_compile_alone may come after the target.
set(TARVELO_BATCH 8)

# tarvelo_compile_alone(<target> files...): files (relative to the calling folder) that compile
#   alone, as those whose file-local names clash with another's in the same batch.
function(tarvelo_compile_alone target)
  if(TARGET ${target})
    set_property(TARGET ${target} APPEND PROPERTY TARVELO_ALONE ${ARGN})
  endif()
endfunction()

# tarvelo_no_batches(targets...): targets whose files all compile alone (file-local helpers of the
#   same names in most of them).
function(tarvelo_no_batches)
  foreach(_t IN LISTS ARGN)
    if(TARGET ${_t})
      set_property(TARGET ${_t} PROPERTY TARVELO_NO_BATCHES ON)
    endif()
  endforeach()
endfunction()

function(tarvelo_batches_later target)
  if(TARVELO_UNITY)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL tarvelo_batches [[${target}]])")
  endif()
endfunction()

function(tarvelo_batches target)
  get_target_property(_none ${target} TARVELO_NO_BATCHES)
  if(_none)
    return()
  endif()
  get_target_property(_srcs ${target} SOURCES)
  get_target_property(_alone ${target} TARVELO_ALONE)
  if(NOT _alone)
    set(_alone "")
  endif()
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/unity)
  file(RELATIVE_PATH _up ${_out} ${PROJECT_SOURCE_DIR})
  string(REGEX REPLACE "/$" "" _up "${_up}")
  set(_kept "")
  set(_text "")
  set(_members "")
  set(_count 0)
  set(_index 0)
  list(APPEND _srcs "")  # the last batch is written at the end
  foreach(_s IN LISTS _srcs)
    if(_s)
      get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(RELATIVE_PATH _here ${CMAKE_CURRENT_SOURCE_DIR} ${_abs})
      string(FIND "${_abs}" "${PROJECT_SOURCE_DIR}/" _ours)
      if(NOT _s MATCHES "\\.cpp$" OR _s MATCHES "^\\$<" OR _here IN_LIST _alone OR NOT _ours EQUAL 0)
        list(APPEND _kept ${_s})
        continue()
      endif()
      file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
      string(APPEND _text "#include \"${_up}/${_rel}\"\n")
      list(APPEND _members ${_s})
      math(EXPR _count "${_count} + 1")
    endif()
    if(_count EQUAL TARVELO_BATCH OR (NOT _s AND _count GREATER 0))
      if(_count GREATER 1)
        set(_file ${_out}/${target}_${_index}.cpp)
        file(CONFIGURE OUTPUT ${_file} CONTENT "${_text}")
        list(APPEND _kept ${_file})
        math(EXPR _index "${_index} + 1")
      else()
        list(APPEND _kept ${_members})
      endif()
      set(_text "")
      set(_members "")
      set(_count 0)
    endif()
  endforeach()
  # The members leave the target's own list (a file's properties are its folder's, and another
  # target may compile it alone).
  set_property(TARGET ${target} PROPERTY SOURCES ${_kept})
endfunction()

# tarvelo_tests(<executable> [LABELS labels...] [SOURCES files...] [DEPS targets...] [GTEST targets...])
#   A GoogleTest executable whose tests join CTest with the given labels. Without SOURCES it takes
#   tests/*.cpp of the calling folder. TARVELO_TEST_DATA_DIR names that folder's tests/data relative
#   to the checkout (test_support::test_data() finds it). GTEST names the GoogleTest libraries to link
#   in place of the system's (an i386 program needs its own). No definition holds an absolute path,
#   so clones in other folders compile the tests to the same objects and share the compiler cache.
function(tarvelo_tests exe)
  cmake_parse_arguments(A "" "" "LABELS;SOURCES;DEPS;GTEST" ${ARGN})
  if(NOT A_GTEST)
    set(A_GTEST GTest::gtest GTest::gmock tarvelo_test_main)
  endif()
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(NOT A_SOURCES)
      return()
    endif()
  endif()
  add_executable(${exe} ${A_SOURCES})
  target_link_libraries(${exe} PRIVATE ${A_DEPS} tarvelo_test_support ${A_GTEST})
  tarvelo_batches_later(${exe})
  # Helpers shared by the tests of a component's families.
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  # Test code is mostly assertions that an optimiser works hard on for nothing: lighter
  # optimisation and line tables only cut its compile time by about 40 %. The libraries it tests keep
  # the tree's own flags.
  target_compile_options(${exe} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1 -g1>)
  tarvelo_pch(${exe} tests)
  file(RELATIVE_PATH _data ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
  target_compile_definitions(${exe} PRIVATE TARVELO_TEST_DATA_DIR="${_data}")
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TEST_LIST ${exe}_TESTS
    PROPERTIES TIMEOUT 300)
  # Labels are set once the tests are discovered: passed through gtest_discover_tests, a list of
  # them is split into separate property arguments and only the first one stays a label.
  # Window tests take turns on each X server (under a full parallel run one server now and then
  # refuses a new client while others are connecting): each takes one of the "displays" of the
  # resource file, one in a plain ctest run and one per server that scripts/test starts. They
  # overlap the tests that need no display; being the longest chain, they start first (a high
  # cost), so the quick tests fill the other cores beside them rather than leave those idle at the
  # end. Tests that measure real time, and the long window runs, run alone.
  # A window test's capture runs count on the scene's clock, at most 0.1 s of it a frame: on a
  # slow machine's software renderer a run of several captures takes minutes (the demo script's
  # three, about eight on a loaded one).
  set(_serial "")
  if("timing" IN_LIST A_LABELS OR ("display" IN_LIST A_LABELS AND "slow" IN_LIST A_LABELS))
    set(_serial " RUN_SERIAL TRUE")
  elseif("display" IN_LIST A_LABELS)
    set(_serial " RESOURCE_GROUPS displays:1 COST 1000")
  endif()
  if("display" IN_LIST A_LABELS)
    string(APPEND _serial " TIMEOUT 1800")
  endif()
  # Locomotive DLLs run under Wine: unless the run names a prefix (WINEPREFIX), every test shares
  # the build tree's, made once by the first host start.
  set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake)
  file(WRITE ${_labels_file}
    "if(${exe}_TESTS)\n  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${A_LABELS}\"${_serial} FIXTURES_REQUIRED wine_prefix)\n"
    "  if(NOT DEFINED ENV{WINEPREFIX})\n    set_tests_properties(\${${exe}_TESTS} PROPERTIES ENVIRONMENT WINEPREFIX=${TARVELO_TEST_WINEPREFIX})\n  endif()\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
  # tests_<label> builds every test program of a label, so a sanitizer tree builds only those.
  foreach(_label IN LISTS A_LABELS)
    if(NOT TARGET tests_${_label})
      add_custom_target(tests_${_label})
    endif()
    add_dependencies(tests_${_label} ${exe})
  endforeach()
endfunction()

# tarvelo_test_programs(<executable> NAME target [NAME target...]): defines NAME as the path of
#   target relative to the build tree (test_support::built gives the whole path) and builds target
#   before the executable.
function(tarvelo_test_programs exe)
  set(_pairs ${ARGN})
  while(_pairs)
    list(POP_FRONT _pairs _name _target)
    target_compile_definitions(${exe} PRIVATE
      ${_name}="$<PATH:RELATIVE_PATH,$<TARGET_FILE:${_target}>,${PROJECT_BINARY_DIR}>")
    add_dependencies(${exe} ${_target})
  endwhile()
endfunction()

# tarvelo_program(<name> SOURCES files... [DEPS targets...]): a deliverable, placed in bin/.
function(tarvelo_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  tarvelo_pch(${name} library)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# tarvelo_i386(<target>): builds the target for i386 (g++ -m32 from the multilib packages), for the
# 32-bit DLL host and what runs inside it. The options of the tree are replaced by plain ones: the
# sanitizers of a sanitizer tree would need their own i386 runtimes, and the DLL host must handle the
# faults of the DLLs itself. The optimisation is fixed too: the tests name the functions a fake DLL
# faults in, which depends on what is inlined. The programs run on x86-64 processors only, which all
# have SSE2; floating point stays on the x87 unit that the DLLs expect. Third-party code built so
# adds tarvelo_third_party after it.
function(tarvelo_i386 target)
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS -m32 -msse2 -O2 -g -Wall -Wextra ${TARVELO_WARNING_FLAGS}
               ${TARVELO_WERROR_FLAGS})
  set_property(TARGET ${target} PROPERTY LINK_OPTIONS -m32)
  set_property(TARGET ${target} PROPERTY DISABLE_PRECOMPILE_HEADERS ON)
  # Batches would inline across files, and the x87 unit's results depend on what is inlined.
  set_property(TARGET ${target} PROPERTY TARVELO_NO_BATCHES ON)
endfunction()
