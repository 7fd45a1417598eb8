# What the browser build takes instead of the desktop's libraries: the
# header-only ones from the host (nlohmann-json, fmt in header-only mode,
# stb), each linked into a folder of its own (all of /usr/include would
# bring the host's C library in), and the browser's own APIs for the rest.
set(tessoro_host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${tessoro_host_include})
foreach(dir nlohmann fmt stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run tools/install-deps.sh web")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${tessoro_host_include}/${dir} SYMBOLIC)
endforeach()
add_library(tessoro_web_deps INTERFACE)
target_include_directories(tessoro_web_deps SYSTEM INTERFACE ${tessoro_host_include} ${CMAKE_SOURCE_DIR}/web/compat)
target_compile_definitions(tessoro_web_deps INTERFACE FMT_HEADER_ONLY)
# Exceptions are off by default in Emscripten; the console and the JSON
# reader answer bad input by catching them. Clang 14 warns that it finds
# the coroutine traits under std::experimental (web/compat/coroutine).
target_compile_options(tessoro_web_deps INTERFACE -fexceptions -Wno-deprecated-experimental-coroutine
  # As in the fuzz build: clang counts a field only debug builds read as unused.
  -Wno-unused-private-field
  "SHELL:-include ${CMAKE_SOURCE_DIR}/web/compat/renameat2.h")
target_link_options(tessoro_web_deps INTERFACE -fexceptions)
