# cpp-httplib as the target lib::httplib, one header for every build
# (scripts/header-libraries.sh fetches it once into build/header-libs).
set(SEMBRO_HEADER_LIBS "${CMAKE_SOURCE_DIR}/build/header-libs" CACHE PATH
    "Prefix of the header-only libraries that scripts/header-libraries.sh fetches")
execute_process(COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/header-libraries.sh" "${SEMBRO_HEADER_LIBS}"
                RESULT_VARIABLE _sembro_headers_rc OUTPUT_QUIET)
if(NOT _sembro_headers_rc EQUAL 0)
  message(FATAL_ERROR "cpp-httplib could not be fetched into ${SEMBRO_HEADER_LIBS} (scripts/header-libraries.sh "
                      "failed, its message is above; scripts/setup.sh adds Debian's source archive)")
endif()
add_library(lib::httplib INTERFACE IMPORTED GLOBAL)
# Marked as a system header: its warnings are not ours.
target_include_directories(lib::httplib SYSTEM INTERFACE "${SEMBRO_HEADER_LIBS}/include")
# Built without exceptions, as everything here is.
target_compile_definitions(lib::httplib INTERFACE CPPHTTPLIB_NO_EXCEPTIONS)
if(WIN32)
  target_link_libraries(lib::httplib INTERFACE ws2_32)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(lib::httplib INTERFACE Threads::Threads)
endif()
