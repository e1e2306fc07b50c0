# libFuzzer targets for the host's glue of each decoder library (clang only,
# -DSEMBRO_FUZZ=ON): flac_fuzz, vorbis_fuzz, opus_fuzz, mp3_fuzz and
# wavdec_fuzz. The fuzz preset links decoder libraries built with the same
# instrumentation (SEMBRO_MEDIA_SANITIZE), so coverage counts their code too.
# ctest replays the seeds (tiny files from Debian's encoders, committed, and
# more kinds that scripts/make-fuzz-seeds.sh makes at build time) and runs a
# bounded search with a fixed seed. A long run:
#   scripts/measure/fuzz-long.sh mp3_fuzz
option(SEMBRO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(SEMBRO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT WIN32)
  set(SEMBRO_FUZZ_SEEDS ${CMAKE_BINARY_DIR}/fuzz-seeds)
  add_custom_command(OUTPUT ${SEMBRO_FUZZ_SEEDS}/.made
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-fuzz-seeds.sh ${SEMBRO_FUZZ_SEEDS}
    COMMAND ${CMAKE_COMMAND} -E touch ${SEMBRO_FUZZ_SEEDS}/.made
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-fuzz-seeds.sh ${CMAKE_SOURCE_DIR}/tests/media/damage_vorbis.py
    COMMENT "Encoding the decoder fuzz seeds")
  add_custom_target(fuzz_seeds DEPENDS ${SEMBRO_FUZZ_SEEDS}/.made)
  get_target_property(_media_dir standin_media SOURCE_DIR)
  get_target_property(_media_srcs standin_media SOURCES)
  # The reader thread's wake word is a library of its own, in the same folder.
  get_target_property(_wake_srcs standin_wake_word SOURCES)
  list(APPEND _media_srcs ${_wake_srcs})
  list(TRANSFORM _media_srcs PREPEND ${_media_dir}/)
  foreach(pair "flac|kFlacDecoder" "vorbis|kVorbisDecoder" "opus|kOpusDecoder" "mp3|kMp3Decoder" "wavdec|kWavDecoder")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 ops)
    add_executable(${name}_fuzz ${CMAKE_CURRENT_LIST_DIR}/decoder_fuzz.cpp ${_media_srcs})
    target_compile_definitions(${name}_fuzz PRIVATE FUZZ_DECODER=${ops})
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                                                -fno-omit-frame-pointer)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name}_fuzz PRIVATE Threads::Threads media::flac media::vorbisfile media::opusfile
                                               media::mpg123 media::ogg media::opus media::soxr media::sndfile)
    add_dependencies(${name}_fuzz fuzz_seeds)
    set(_scratch ${CMAKE_CURRENT_BINARY_DIR}/corpus_${name}_fuzz)
    file(MAKE_DIRECTORY ${_scratch} ${SEMBRO_FUZZ_SEEDS}/${name}_fuzz)
    add_test(NAME ${name}_fuzz COMMAND ${name}_fuzz -runs=3000 -seed=1 -max_len=65536 -rss_limit_mb=1024
             ${_scratch} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name}_fuzz ${SEMBRO_FUZZ_SEEDS}/${name}_fuzz)
  endforeach()
endif()
