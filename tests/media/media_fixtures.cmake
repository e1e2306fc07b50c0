# The encoded media the tests play, made at build time by Debian's encoders
# (scripts/make-test-media.sh). Sets SEMBRO_TEST_MEDIA_DIR to the folder as
# the test programs see it (a Wine path for the Windows build).
set(SEMBRO_TEST_MEDIA ${CMAKE_BINARY_DIR}/test-media)
if(NOT TARGET test_media)
  add_custom_command(OUTPUT ${SEMBRO_TEST_MEDIA}/.made
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-test-media.sh ${SEMBRO_TEST_MEDIA}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-test-media.sh ${CMAKE_SOURCE_DIR}/scripts/make-damaged-media.py
    COMMENT "Encoding the test media")
  add_custom_target(test_media DEPENDS ${SEMBRO_TEST_MEDIA}/.made)
endif()
if(WIN32)
  string(REPLACE "/" "\\\\" _wine_path "${SEMBRO_TEST_MEDIA}")
  set(SEMBRO_TEST_MEDIA_DIR "Z:${_wine_path}")
else()
  set(SEMBRO_TEST_MEDIA_DIR "${SEMBRO_TEST_MEDIA}")
endif()
