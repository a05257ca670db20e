# cmake -DSOURCE_DIR=<repo> -DLAYER_MAP=<file> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
# Fails, listing each offending line, when a file in src/<folder>/ includes a header of a
# subsystem its target does not link.
include(${LAYER_MAP})

set(violations "")
foreach(folder ${layer_folders})
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${folder}/*.h" "${SOURCE_DIR}/src/${folder}/*.cpp")
  foreach(path ${files})
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([a-z_]+)/.*$" "\\1" included "${line}")
      if(included IN_LIST all_folders AND NOT included IN_LIST allowed_${folder})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${path}")
        list(APPEND violations "${shown}: ${line} (src/${folder} does not link ${included})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "Includes across the layer rule:\n${text}")
endif()
message(STATUS "layer rule holds for: ${layer_folders}")
