# With Ninja the moc step reruns only when a file it already knew changes: a globbed header that
# appears later (a merge, a pull) would never reach moc and the build would fail to link. When
# the file list changes, drop the step's timestamp so it runs again.
function(tindral_refresh_autogen_on_new_files target sources)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(WRITE ${list_file} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# tindral_subsystem(<target> LIBS <targets…>)
# A subsystem library from every C++ file below the calling folder, except its qml/ folder.
# New files join the target without touching this list.
function(tindral_subsystem target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/qml/")
  add_library(${target} STATIC ${sources})
  tindral_refresh_autogen_on_new_files(${target} "${sources}")
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()
