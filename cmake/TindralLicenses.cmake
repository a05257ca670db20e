# The licence list of the build: the Debian packages of the shared libraries the client loads
# and the npm packages of the asset cache, written as a JSON resource of tindral_ui. The
# libraries are those the client executable links, found by walking its link graph once every
# target exists (the end of the top-level configure); the tool adds their ldd closure.

# Walks <target>'s links, recording the files of the imported libraries it reaches.
function(_tindral_collect_linked_files target)
  get_property(seen GLOBAL PROPERTY _tindral_license_seen)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _tindral_license_seen "${target}")
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  set(links "")
  if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  if(imported AND type MATCHES "^(SHARED|UNKNOWN|STATIC)_LIBRARY$")
    set_property(GLOBAL APPEND PROPERTY _tindral_license_files "$<TARGET_FILE:${target}>")
  endif()
  foreach(item ${links})
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" item "${item}")
    if(item MATCHES "^(\\$<|::@|-)")
      continue()
    endif()
    # Qt modules found in a subsystem's folder are not visible here: find them again.
    if(NOT TARGET ${item} AND item MATCHES "^Qt6::(.+)$")
      find_package(Qt6 QUIET COMPONENTS ${CMAKE_MATCH_1})
    endif()
    if(TARGET ${item})
      _tindral_collect_linked_files(${item})
    elseif(IS_ABSOLUTE "${item}")
      set_property(GLOBAL APPEND PROPERTY _tindral_license_files "${item}")
    elseif(item MATCHES "::")
      message(WARNING "Licence list: ${item} is not visible at the top level; its package may be missing")
    endif()
  endforeach()
endfunction()

function(_tindral_write_linked_files executable output)
  _tindral_collect_linked_files(${executable})
  get_property(files GLOBAL PROPERTY _tindral_license_files)
  list(REMOVE_DUPLICATES files)
  list(JOIN files "\n" content)
  file(GENERATE OUTPUT "${output}" CONTENT "${content}\n")
endfunction()

# tindral_add_oss_licenses(<target> EXECUTABLE <client> TOOL <tool target> NPM_MODULES <dir>
#                          HEADERS <header files compiled in>)
function(tindral_add_oss_licenses target)
  cmake_parse_arguments(ARG "" "EXECUTABLE;TOOL;NPM_MODULES" "HEADERS" ${ARGN})
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/oss_licenses")
  set(libraries "${dir}/libraries.txt")
  set(headers "${dir}/headers.txt")
  set(json "${dir}/oss_licenses.json")
  list(JOIN ARG_HEADERS "\n" header_lines)
  file(WRITE "${headers}.in" "${header_lines}\n")
  configure_file("${headers}.in" "${headers}" COPYONLY)
  # A deferred call reads its variables when it runs: write the values into the call.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
                 CALL _tindral_write_linked_files [[${ARG_EXECUTABLE}]] [[${libraries}]])")
  file(GLOB npm_manifests CONFIGURE_DEPENDS "${ARG_NPM_MODULES}/*/package.json" "${ARG_NPM_MODULES}/@*/*/package.json")
  add_custom_command(
    OUTPUT "${json}"
    COMMAND $<TARGET_FILE:${ARG_TOOL}> "${json}" "${libraries}" "${headers}" "${ARG_NPM_MODULES}"
    DEPENDS ${ARG_TOOL} "${libraries}" "${headers}" ${npm_manifests}
    COMMENT "Listing the open-source packages of the build"
    VERBATIM
  )
  qt_add_resources(${target} "oss_licenses"
    PREFIX "/tindral"
    BASE "${dir}"
    FILES "${json}"
  )
endfunction()
