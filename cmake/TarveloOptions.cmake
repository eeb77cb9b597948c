add_compile_options(-Wall -Wextra)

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

# Fuzz trees: every library gets libFuzzer's coverage hooks and both sanitizers; the targets
# themselves link with -fsanitize=fuzzer (fuzz/CMakeLists.txt).
if(TARVELO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARVELO_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  set(TARVELO_FUZZ_SANITIZERS address,undefined)
  add_compile_options(-fsanitize=fuzzer-no-link,${TARVELO_FUZZ_SANITIZERS} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TARVELO_FUZZ_SANITIZERS})
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()
