# The stand-in kit: the call log and programmed results (StandinKit.h) compiled into every
# stand-in of an outside library, and kx_standin, which builds one.
add_library(kxstandinkit OBJECT ${CMAKE_CURRENT_LIST_DIR}/StandinKit.cpp)
target_include_directories(kxstandinkit PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(kxstandinkit PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
kx_warnings(kxstandinkit)

# kx_standin(<target> SOURCES <file>... [OUTPUT_NAME <name> [VERSION <n>] | FILE <file name>]
#            [DIR <folder>] [INCLUDES <dir>...] [DEFINES <definition>...] [LIBS <library>...])
#   A stand-in library in build/standins/<folder> (default "lib", where the libraries loaded
#   by name are found), the kit compiled in, every function of its own exported. VERSION
#   gives the soname's number; FILE an exact file name and soname, for libraries not named
#   lib*.so; INCLUDES reach the tests that link it too.
# kx_standin(<target> FROM <stand-in> VARIANT <folder> HIDE <symbol>...)
#   The library without an entry: the same build, in build/standins/<folder> under the same
#   file name, with a version script that makes <symbol> local; the source has no switch.
function(kx_standin target)
  cmake_parse_arguments(V "" "FROM;VARIANT" "HIDE" ${ARGN})
  if(V_FROM)
    get_property(_args GLOBAL PROPERTY KX_STANDIN_${V_FROM})
    if(NOT _args OR NOT V_VARIANT OR NOT V_HIDE)
      message(FATAL_ERROR "kx_standin(${target}): FROM a stand-in built before, with VARIANT and HIDE")
    endif()
    _kx_standin_build(${target} "${V_VARIANT}" "${V_HIDE}" ${_args})
  else()
    set_property(GLOBAL PROPERTY KX_STANDIN_${target} "${ARGN}")
    _kx_standin_build(${target} "" "" ${ARGN})
  endif()
endfunction()

function(_kx_standin_build target variant hide)
  cmake_parse_arguments(A "" "OUTPUT_NAME;VERSION;FILE;DIR" "SOURCES;INCLUDES;DEFINES;LIBS" ${ARGN})
  set(_dir lib)
  if(variant)
    set(_dir ${variant})
  elseif(A_DIR)
    set(_dir ${A_DIR})
  endif()
  add_library(${target} SHARED ${A_SOURCES})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/standins/${_dir}
    C_VISIBILITY_PRESET default CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
  if(A_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  elseif(A_FILE)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${A_FILE} PREFIX "" SUFFIX "")
  endif()
  if(DEFINED A_VERSION)
    set_target_properties(${target} PROPERTIES VERSION ${A_VERSION} SOVERSION ${A_VERSION})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${A_INCLUDES})
  target_compile_definitions(${target} PRIVATE ${A_DEFINES})
  target_link_libraries(${target} PRIVATE kxstandinkit ${A_LIBS} Threads::Threads)
  if(hide)
    set(_script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    list(JOIN hide "; " _names)
    file(WRITE ${_script} "{ global: *; local: ${_names}; };\n")
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${_script})
    target_link_options(${target} PRIVATE "-Wl,--version-script=${_script}")
  endif()
  kx_warnings(${target})
endfunction()
