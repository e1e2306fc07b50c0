# libFuzzer target for the stand-in host's WAV reader and sources (clang only,
# -DSEMBRO_FUZZ=ON). ctest replays the seeds and runs a bounded search with a
# fixed seed. A long run (new inputs go into the first folder):
#   scripts/measure/fuzz-long.sh wav_fuzz
option(SEMBRO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(SEMBRO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT WIN32)
  get_target_property(_media_dir standin_media SOURCE_DIR)
  get_target_property(_media_srcs standin_media SOURCES)
  # The reader thread's wake word is a library of its own, in the same folder.
  get_target_property(_wake_srcs standin_wake_word SOURCES)
  list(APPEND _media_srcs ${_wake_srcs})
  list(TRANSFORM _media_srcs PREPEND ${_media_dir}/)
  add_executable(wav_fuzz ${CMAKE_CURRENT_LIST_DIR}/wav_fuzz.cpp ${_media_srcs})
  target_compile_options(wav_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                                          -fno-omit-frame-pointer)
  target_link_options(wav_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(wav_fuzz PRIVATE Threads::Threads media::flac media::vorbisfile media::opusfile media::mpg123
                                         media::ogg media::opus media::soxr media::sndfile)
  # New inputs go to the first folder, so the committed seeds stay as they are.
  set(_scratch ${CMAKE_CURRENT_BINARY_DIR}/corpus_wav_fuzz)
  file(MAKE_DIRECTORY ${_scratch})
  add_test(NAME wav_fuzz
    COMMAND wav_fuzz -runs=20000 -seed=1 -dict=${CMAKE_CURRENT_LIST_DIR}/wav_fuzz.dict
            ${_scratch} ${CMAKE_CURRENT_LIST_DIR}/corpus/wav_fuzz)
endif()
