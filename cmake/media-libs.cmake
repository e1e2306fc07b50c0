# The decoders, encoders and the Icecast client, as targets media::NAME.
# Native builds link Debian's -dev packages (scripts/setup.sh); the 32-bit
# Windows build links the static builds of the same libraries that
# scripts/mingw-libs.sh makes from Debian's sources, in SEMBRO_MINGW_LIBS.
# A library that is missing stops the configure with what to run.

# name | libraries in link order | Windows system libraries | native pkg-config modules (the first gives the version)
set(SEMBRO_MEDIA_LIBS
  "ogg|ogg||ogg"
  "vorbis|vorbis,ogg||vorbis"
  "vorbisfile|vorbisfile,vorbis,ogg||vorbisfile,vorbis,ogg"
  "vorbisenc|vorbisenc,vorbis,ogg||vorbisenc,vorbis"
  "opus|opus||opus"
  "opusfile|opusfile,opus,ogg||opusfile,opus,ogg"
  "flac|FLAC,ogg||flac,ogg"
  "mpg123|mpg123|shlwapi|libmpg123"
  "mp3lame|mp3lame||lame"
  "shout|shout,vorbis,ogg|ws2_32|shout"
  "soxr|soxr||soxr"
  "sndfile|sndfile||sndfile")

if(WIN32)
  # The prefix may come from the environment too, as the messages below advise.
  set(_sembro_libs_default "${CMAKE_SOURCE_DIR}/build/mingw-libs")
  if(DEFINED ENV{SEMBRO_MINGW_LIBS} AND NOT "$ENV{SEMBRO_MINGW_LIBS}" STREQUAL "")
    set(_sembro_libs_default "$ENV{SEMBRO_MINGW_LIBS}")
  endif()
  set(SEMBRO_MINGW_LIBS "${_sembro_libs_default}" CACHE PATH
      "Prefix of the 32-bit libraries that scripts/mingw-libs.sh builds")
  # Built here, once: a prefix that has them all returns at once.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SEMBRO_LIBS=${SEMBRO_MINGW_LIBS}"
                          bash "${CMAKE_SOURCE_DIR}/scripts/mingw-libs.sh" RESULT_VARIABLE _sembro_libs_rc OUTPUT_QUIET)
  if(NOT _sembro_libs_rc EQUAL 0)
    message(FATAL_ERROR "The 32-bit media libraries could not be built into ${SEMBRO_MINGW_LIBS} "
                        "(scripts/mingw-libs.sh failed, its message is above; scripts/setup.sh installs what it needs)")
  endif()
else()
  find_package(PkgConfig REQUIRED)
  # Sanitizer builds may link the decoders built from Debian's sources with
  # the same checks (scripts/instrumented-libs.sh), so that the checks and
  # the fuzzer's coverage reach into them; they come before Debian's.
  set(SEMBRO_MEDIA_SANITIZE "" CACHE STRING
      "Sanitizers to build the decoder libraries with from source, e.g. address,undefined (empty: Debian's)")
  if(SEMBRO_MEDIA_SANITIZE)
    execute_process(COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/instrumented-libs.sh" "${CMAKE_BINARY_DIR}/media-libs"
                            "${CMAKE_C_COMPILER}" "-fsanitize=${SEMBRO_MEDIA_SANITIZE}"
                    RESULT_VARIABLE _sembro_libs_rc OUTPUT_QUIET)
    if(NOT _sembro_libs_rc EQUAL 0)
      message(FATAL_ERROR "The instrumented decoder libraries could not be built (scripts/instrumented-libs.sh failed, "
                          "its message is above)")
    endif()
    # A change of the patches or of the recipe builds them again at the next build.
    file(GLOB _sembro_patches "${CMAKE_SOURCE_DIR}/scripts/patches/*/*.patch")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sembro_patches}
                 "${CMAKE_SOURCE_DIR}/scripts/instrumented-libs.sh")
    set(ENV{PKG_CONFIG_PATH} "${CMAKE_BINARY_DIR}/media-libs/lib/pkgconfig:$ENV{PKG_CONFIG_PATH}")
    string(REGEX REPLACE "fuzzer(-no-link)?,?" "" _sembro_media_runtime "${SEMBRO_MEDIA_SANITIZE}")
  endif()
endif()

foreach(_entry IN LISTS SEMBRO_MEDIA_LIBS)
  string(REPLACE "|" ";" _fields "${_entry}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _libs)
  list(GET _fields 2 _system)
  list(GET _fields 3 _module)
  string(REPLACE "," ";" _libs "${_libs}")
  string(REPLACE "," ";" _modules "${_module}")
  list(GET _modules 0 _module)
  add_library(media::${_name} INTERFACE IMPORTED GLOBAL)
  if(WIN32)
    set(_paths "")
    foreach(_lib IN ITEMS ${_libs})
      set(_file "${SEMBRO_MINGW_LIBS}/lib/lib${_lib}.a")
      if(NOT EXISTS "${_file}")
        message(FATAL_ERROR "${_file} is missing: run scripts/mingw-libs.sh (or set SEMBRO_MINGW_LIBS to its prefix)")
      endif()
      list(APPEND _paths "${_file}")
    endforeach()
    target_link_libraries(media::${_name} INTERFACE ${_paths} ${_system})
    target_include_directories(media::${_name} INTERFACE "${SEMBRO_MINGW_LIBS}/include"
                               "${SEMBRO_MINGW_LIBS}/include/opus")
    # Static builds: no import-library decorations.
    target_compile_definitions(media::${_name} INTERFACE FLAC__NO_DLL)
    set(_version "")
    if(EXISTS "${SEMBRO_MINGW_LIBS}/lib/pkgconfig/${_module}.pc")
      file(STRINGS "${SEMBRO_MINGW_LIBS}/lib/pkgconfig/${_module}.pc" _version REGEX "^Version:")
      string(REGEX REPLACE "^Version: *" "" _version "${_version}")
    endif()
  else()
    pkg_check_modules(_sembro_${_name} QUIET IMPORTED_TARGET ${_modules})
    if(NOT _sembro_${_name}_FOUND)
      message(FATAL_ERROR "The ${_module} library is missing: run scripts/setup.sh (it installs Debian's -dev package)")
    endif()
    target_link_libraries(media::${_name} INTERFACE PkgConfig::_sembro_${_name})
    if(_sembro_media_runtime)
      target_link_options(media::${_name} INTERFACE -fsanitize=${_sembro_media_runtime})
    endif()
    set(_version "${_sembro_${_name}_${_module}_VERSION}")
    if(NOT _version)
      set(_version "${_sembro_${_name}_VERSION}")
    endif()
  endif()
  # The version linked, for the host's info (some libraries tell none).
  string(TOUPPER "${_name}" _upper)
  target_compile_definitions(media::${_name} INTERFACE "SEMBRO_VERSION_${_upper}=\"${_version}\"")
endforeach()
