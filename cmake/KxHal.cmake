# Shared build rules: ccache, sanitizers, warnings and the deliverable recipe.

# ccache, keyed on paths relative to the source root so that a clone in another
# folder (as CI makes) hits the same cache entries.
find_program(KXHAL_CCACHE ccache)
if(KXHAL_CCACHE)
  set(_kx_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros
      ${KXHAL_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_kx_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_kx_launcher})
  add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.
                      -fdebug-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()

if(KXHAL_SANITIZE)
  add_compile_options(-fsanitize=${KXHAL_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KXHAL_SANITIZE})
endif()

# Warnings for our own code only; third-party headers come in as system headers.
function(kx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# A target that compiles the module HAL's own sources gets its names: the component of its
# error sites and the translator that reads its errors (families/ErrorSite.h).
function(kx_module_names target)
  target_compile_definitions(${target} PRIVATE KXHAL_COMPONENT="kx7402hal" KXHAL_TRANSLATOR="mxlator_kx7402HAL")
endfunction()

# The same for a target that compiles the system HAL's sources, including the module sources
# it shares (data access, calibration paths): they report the system's names there.
function(kx_system_names target)
  target_compile_definitions(${target} PRIVATE KXHAL_COMPONENT="kx6917hal" KXHAL_TRANSLATOR="mxlator_ZavennaV1HAL")
endfunction()

# A deliverable: hidden visibility, one export list turned into a version
# script, local binding of its own functions, no undefined symbols.
function(kx_deliverable target exports_file)
  set(_map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(STRINGS ${exports_file} _names REGEX "^[A-Za-z_]")
  set(_body "{\n")
  if(_names)
    string(APPEND _body "  global:\n")
    foreach(_n IN LISTS _names)
      string(APPEND _body "    ${_n};\n")
    endforeach()
  endif()
  string(APPEND _body "  local: *;\n};\n")
  file(GENERATE OUTPUT ${_map} CONTENT "${_body}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exports_file})
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${_map})
  target_compile_definitions(${target} PRIVATE KXHAL_BUILDING_DELIVERABLE=1)
  target_link_options(${target} PRIVATE -Wl,--version-script=${_map}
                      -Wl,-Bsymbolic-functions -Wl,--no-undefined)
  kx_warnings(${target})
endfunction()

if(KXHAL_BUILD_FUZZ)
  # Coverage for every library the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
