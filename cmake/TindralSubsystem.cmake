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
# Its include root comes from tindral_folder_include_roots, with every other target of the folder.
function(tindral_subsystem target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/qml/")
  add_library(${target} STATIC ${sources})
  tindral_refresh_autogen_on_new_files(${target} "${sources}")
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  tindral_use_precompiled_headers(src ${target})
endfunction()

# tindral_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <folder>)
# Includes keep their "<folder>/<path>.h" spelling, but src/ as a whole would let any target reach
# every subsystem. The root is a folder of the build tree holding one link, named like <folder>,
# so the target (and, PUBLIC, whatever links it) sees that folder and nothing beside it.
function(tindral_include_root target scope folder)
  get_filename_component(name "${folder}" NAME)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${folder}" "${root}/${name}" SYMBOLIC)
  target_include_directories(${target} ${scope} "${root}")
endfunction()

# tindral_folder_include_roots(<folder…>)
# Every target declared below src/<folder>/ gets that folder's root; the folders of the
# subsystems it links reach it through their PUBLIC include directories. An include across the
# layer rule then fails to compile. Object libraries are left out: Qt makes them for resources
# and plugin initialisers, which include none of our headers.
function(tindral_folder_include_roots)
  foreach(folder ${ARGN})
    set(directory "${CMAKE_SOURCE_DIR}/src/${folder}")
    if(NOT EXISTS "${directory}/CMakeLists.txt")
      continue()
    endif()
    set(directories "${directory}")
    set(targets "")
    while(directories)
      list(POP_FRONT directories current)
      get_property(declared DIRECTORY "${current}" PROPERTY BUILDSYSTEM_TARGETS)
      get_property(below DIRECTORY "${current}" PROPERTY SUBDIRECTORIES)
      list(APPEND targets ${declared})
      list(APPEND directories ${below})
    endwhile()
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        tindral_include_root(${target} PRIVATE "${directory}")
      elseif(type STREQUAL "INTERFACE_LIBRARY")
        tindral_include_root(${target} INTERFACE "${directory}")
      elseif(type MATCHES "^(STATIC|SHARED|MODULE)_LIBRARY$")
        tindral_include_root(${target} PUBLIC "${directory}")
      endif()
    endforeach()
  endforeach()
endfunction()
