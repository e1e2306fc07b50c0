# libFuzzer target for the stand-in host's WAV reader and sources (clang only,
# -DSEMBRO_FUZZ=ON). ctest replays the seeds and runs a bounded search with a
# fixed seed. A long run (new inputs go into the first folder):
#   mkdir -p /tmp/wav_corpus && build/fuzz/tests/fuzz/fuzz_wav -max_total_time=600 \
#       -dict=tests/fuzz/wav.dict /tmp/wav_corpus tests/fuzz/corpus/wav
option(SEMBRO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(SEMBRO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT WIN32)
  get_target_property(_media_dir standin_media SOURCE_DIR)
  get_target_property(_media_srcs standin_media SOURCES)
  list(TRANSFORM _media_srcs PREPEND ${_media_dir}/)
  add_executable(fuzz_wav ${CMAKE_CURRENT_LIST_DIR}/wav_fuzz.cpp ${_media_srcs})
  target_compile_options(fuzz_wav PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                                          -fno-omit-frame-pointer)
  target_link_options(fuzz_wav PRIVATE -fsanitize=fuzzer,address,undefined)
  add_test(NAME fuzz_wav
    COMMAND fuzz_wav -runs=20000 -seed=1 -dict=${CMAKE_CURRENT_LIST_DIR}/wav.dict
            ${CMAKE_CURRENT_LIST_DIR}/corpus/wav)
endif()
