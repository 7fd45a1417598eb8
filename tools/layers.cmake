# One static library per layer of tools/layers.txt. Each exports only its
# own include root: build/include/<target>/<folder>, a link to the source
# folder, so `#include "platform/core/x.h"` keeps its spelling and a header
# of a layer the target does not link is simply not found.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/layers.txt tessoro_layer_lines REGEX "^layer ")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/layers.txt)
set(TESSORO_LAYER_TARGETS "")
foreach(line IN LISTS tessoro_layer_lines)
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  list(POP_FRONT words _ name folder)
  set(target tessoro_${name})
  # An entry point is an executable of its own, not part of its layer.
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${target} STATIC ${srcs})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  foreach(dep IN LISTS words)
    target_link_libraries(${target} PUBLIC tessoro_${dep})
  endforeach()
  list(APPEND TESSORO_LAYER_TARGETS ${target})
endforeach()
