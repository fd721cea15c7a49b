# The codecs' machine code is the one their tests and benchmarks describe
# (straight-line kernels, frames within their stack budgets, the measured
# speed) under every build type but Debug: their sources are compiled at
# -O2, the level of the default build, whatever level the build type or
# the user's flags give the rest, and outside link-time optimisation, which
# would recompile them at link time and leave no frame records beside their
# objects.  The flags stay the build's own where they already say so, and
# hardening flags pass through untouched.  QZ_CODEC_FLAGS holds what is
# added; code probes compiled the same way add it too.  (A multi-
# configuration generator keeps each configuration's own flags.)
set(QZ_CODEC_FLAGS)
if(NOT _qz_multi_config AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _qz_config)
  separate_arguments(_qz_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_qz_config}}")
  set(_qz_level "-O0")
  set(_qz_lto ${CMAKE_INTERPROCEDURAL_OPTIMIZATION})
  foreach(_f IN LISTS _qz_flags)
    if(_f MATCHES "^-O([0-9sgz]|fast)?$")
      set(_qz_level ${_f})
    elseif(_f MATCHES "^-flto(=.*)?$")
      set(_qz_lto ON)
    elseif(_f STREQUAL "-fno-lto")
      set(_qz_lto OFF)
    endif()
  endforeach()
  if(NOT _qz_level STREQUAL "-O2")
    list(APPEND QZ_CODEC_FLAGS -O2)
  endif()
  if(_qz_lto)
    list(APPEND QZ_CODEC_FLAGS -fno-lto)
  endif()
endif()

if(QZ_CODEC_FLAGS)
  get_target_property(_qz_sources qz SOURCES)
  list(FILTER _qz_sources INCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/(vellum|clay)/")
  set_property(SOURCE ${_qz_sources} DIRECTORY ${PROJECT_SOURCE_DIR}
    APPEND PROPERTY COMPILE_OPTIONS ${QZ_CODEC_FLAGS})
  list(JOIN QZ_CODEC_FLAGS " " _qz_shown)
  message(STATUS "Codec sources compiled with ${_qz_shown} (the build's own level is ${_qz_level})")
endif()
