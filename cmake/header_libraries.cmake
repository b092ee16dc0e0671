# The header-only libraries: nlohmann-json (JSON strings), fmt (the shortest digits of a
# float, header-only so that the WebAssembly build compiles the very same code) and
# fast_float (reading reals). Natively, their Debian packages' CMake configurations. The
# WebAssembly build reads the same Debian headers through a folder of links to just these
# three, so that the host's other headers in /usr/include never reach its compiler.
if(EMSCRIPTEN)
  set(MASSTOOLS_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${MASSTOOLS_HOST_HEADERS})
  function(masstools_host_headers target folder)
    find_path(MASSTOOLS_${folder}_INCLUDE ${folder} PATHS /usr/include /usr/local/include
      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    file(CREATE_LINK ${MASSTOOLS_${folder}_INCLUDE}/${folder} ${MASSTOOLS_HOST_HEADERS}/${folder} SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    target_include_directories(${target} SYSTEM INTERFACE ${MASSTOOLS_HOST_HEADERS})
  endfunction()
  masstools_host_headers(nlohmann_json::nlohmann_json nlohmann)
  masstools_host_headers(fmt::fmt-header-only fmt)
  target_compile_definitions(fmt::fmt-header-only INTERFACE FMT_HEADER_ONLY=1)
  masstools_host_headers(FastFloat::fast_float fast_float)
else()
  find_package(nlohmann_json 3 REQUIRED)
  find_package(fmt 9 REQUIRED)
  find_package(FastFloat 3 REQUIRED)
endif()
