# driftmark_layer(<name> [ON <layer below>])
#
# Builds the .cpp files of the calling folder, src/<name>, but a main.cpp, as the static
# library driftmark_<name>, linked to the layer below it. Its headers are included as
# "<name>/x.h" through an include folder of its own that holds nothing but a link to
# src/<name>: only a target that links driftmark_<name>, itself or through a layer above,
# finds them, so an include that reaches up or sideways fails to build.
function(driftmark_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "ON" "")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(driftmark_${name} STATIC ${sources})
  set(includeRoot ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${includeRoot})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${includeRoot}/${name} SYMBOLIC)
  target_include_directories(driftmark_${name} PUBLIC ${includeRoot})
  if(LAYER_ON)
    target_link_libraries(driftmark_${name} PUBLIC driftmark_${LAYER_ON})
  endif()
endfunction()
