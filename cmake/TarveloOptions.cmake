add_compile_options(-Wall -Wextra)
# Held to our own code only (TarveloComponent adds them after the targets of TarveloDeps): shadowed
# names, silent narrowing and C casts hide faults that compile quietly.
# The test DLLs that mingw builds by commands of their own, which are C, take the C ones.
set(TARVELO_C_WARNING_FLAGS -Wshadow -Wimplicit-fallthrough)
set(TARVELO_WARNING_FLAGS ${TARVELO_C_WARNING_FLAGS})
# The rest for C++ only: C's -Wconversion takes in every change of sign as well.
foreach(_flag -Wconversion -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
  list(APPEND TARVELO_WARNING_FLAGS $<$<COMPILE_LANGUAGE:CXX>:${_flag}>)
endforeach()
# clang's -Wconversion takes in changes of sign too, which gcc's leaves out for C++: both hold the
# same narrowings.
list(APPEND TARVELO_WARNING_FLAGS $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
# CI turns every warning of our own code into an error, so that a new one fails the build. Third-party
# code compiles with -w (tarvelo_third_party) and is not held to it: TarveloComponent applies the
# flag to the targets made after those of TarveloDeps, and tarvelo_i386 to its own.
option(TARVELO_WERROR "Treat compiler warnings in our own code as errors" OFF)
set(TARVELO_WERROR_FLAGS "")
if(TARVELO_WERROR)
  set(TARVELO_WERROR_FLAGS -Werror)
endif()

# Fuzz trees: every library gets libFuzzer's coverage hooks and both memory sanitizers; the targets
# themselves link with -fsanitize=fuzzer (fuzz/CMakeLists.txt). The test programs of such a tree
# are the sanitizer tests, so one clang tree serves both.
if(TARVELO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARVELO_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  if(NOT TARVELO_SANITIZE)
    set(TARVELO_SANITIZE address,undefined)
  elseif(TARVELO_SANITIZE MATCHES "thread")
    message(FATAL_ERROR "TARVELO_FUZZ cannot be combined with ThreadSanitizer")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TARVELO_SANITIZE)
  string(REPLACE "," ";" _san_list "${TARVELO_SANITIZE}")
  foreach(_san IN LISTS _san_list)
    if(_san STREQUAL "thread")
      set(TARVELO_TSAN ON)
    endif()
  endforeach()
  add_compile_options(-fsanitize=${TARVELO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TARVELO_SANITIZE})
endif()

# tarvelo_third_party(<target>...): other people's code is not what the fuzz targets explore, so it
# goes without the coverage hooks (it keeps the sanitizers) and compiles in a fraction of the time.
function(tarvelo_third_party)
  foreach(_t IN LISTS ARGN)
    target_compile_options(${_t} PRIVATE -w $<$<BOOL:${TARVELO_FUZZ}>:-fno-sanitize=fuzzer-no-link>)
  endforeach()
endfunction()

# mold links the hundred test programs, each with most of the libraries in it, several times quicker
# than the system linker; on a two-core machine linking was a third of the build.
find_program(TARVELO_MOLD ld.mold)
if(TARVELO_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Precompiled headers (TarveloComponent) of the standard library and GoogleTest.
option(TARVELO_PCH "Precompile the standard library and GoogleTest headers" ON)
option(TARVELO_UNITY "Compile the files of the libraries and test programs in batches" ON)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(_launcher ${CCACHE_PROGRAM})
  if(TARVELO_PCH)
    # The cache cannot see the macros of a precompiled header, and the header is always newer than
    # the compiles that use it: without these the files using one would never be cached.
    set(_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CCACHE_PROGRAM})
  endif()
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
