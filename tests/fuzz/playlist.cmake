# libFuzzer targets for the state chunk, the M3U reader and the filter
# tokenizer. Built only with clang and -DSEMBRO_FUZZ=ON; ctest runs each for
# a bounded number of inputs with a fixed seed. Long runs: scripts/measure/fuzz-long.sh
option(SEMBRO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(SEMBRO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT WIN32)
  # The portable code again, with coverage feedback for the fuzzer.
  set(_fuzz_sources ${CMAKE_SOURCE_DIR}/shell/no_editor.cpp)
  foreach(lib sembro_abi sembro_platform sembro_engine sembro_shell sembro_playlist sembro_m3u_read)
    get_target_property(_dir ${lib} SOURCE_DIR)
    get_target_property(_srcs ${lib} SOURCES)
    foreach(s ${_srcs})
      list(APPEND _fuzz_sources ${_dir}/${s})
    endforeach()
  endforeach()
  set(_fuzz_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_library(sembro_fuzz_core STATIC ${_fuzz_sources})
  target_compile_options(sembro_fuzz_core PRIVATE -fsanitize=fuzzer-no-link ${_fuzz_flags})
  find_package(Threads REQUIRED)
  target_link_libraries(sembro_fuzz_core PUBLIC Threads::Threads)
  foreach(target chunk_fuzz m3u_fuzz filter_fuzz)
    add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer ${_fuzz_flags})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${target} PRIVATE sembro_fuzz_core)
    # New inputs go to the first folder, so the committed seeds stay as they are.
    set(_scratch ${CMAKE_CURRENT_BINARY_DIR}/corpus_${target})
    file(MAKE_DIRECTORY ${_scratch})
    add_test(NAME ${target}
      COMMAND ${target} -runs=200000 -seed=1 -dict=${CMAKE_CURRENT_LIST_DIR}/${target}.dict
              ${_scratch} ${CMAKE_CURRENT_LIST_DIR}/corpus/${target})
  endforeach()
endif()
