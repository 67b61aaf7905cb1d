# Instrumented builds, each in a build folder of its own.
#
# QINGHE_SANITIZE=ON: every target (libraries, program, tests, bench) is built with AddressSanitizer
# and UndefinedBehaviorSanitizer; undefined behaviour aborts the program instead of printing and going
# on, so a test that runs into it fails. scripts/test.sh --sanitize configures build-sanitize this way.
#
# QINGHE_FUZZ=ON (clang only): the project's code is compiled with the fuzzer's coverage hooks and
# both sanitizers, and the libFuzzer programs in fuzz/ are added. scripts/fuzz.sh configures build-fuzz
# this way and builds the fuzzers alone.
option(QINGHE_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QINGHE_FUZZ "Build the libFuzzer programs in fuzz/ (clang)" OFF)

if(QINGHE_SANITIZE OR QINGHE_FUZZ)
  if(MSVC)
    message(FATAL_ERROR "QINGHE_SANITIZE and QINGHE_FUZZ need GCC or Clang")
  endif()
  set(qinghe_sanitizers address,undefined)
  # -O1 and line tables: readable stack traces, and a build of the whole project that stays short
  # (they come after the build type's flags and take their place)
  add_compile_options(-fsanitize=${qinghe_sanitizers} -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=${qinghe_sanitizers})
endif()

if(QINGHE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QINGHE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # coverage hooks everywhere; only the fuzz programs link libFuzzer's main (fuzz/CMakeLists.txt)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
