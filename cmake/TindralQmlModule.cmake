# tindral_qml_module(<target> URI <uri> [OUTPUT_ROOT <folder>] [TYPE_FOLDERS <folders…>])
# Makes the subsystem library <target> the QML module <uri>, with every .qml file below its qml/
# folder; each keeps its bare file name inside the module, so views move between folders freely.
# TYPE_FOLDERS: folders of the headers declaring QML types, which the generated type registration
# includes by bare name. OUTPUT_ROOT: where the module's build-tree copy goes (the import path the
# QML tooling reads), ${CMAKE_BINARY_DIR}/qml by default.
#
# Registration: whoever links <target> also links its static plugin <target>plugin. Qt generates
# an object beside the plugin that imports it at start-up, and the plugin refers to the module's
# type registration, so a static link keeps that registration without anything in C++ (no
# Q_IMPORT_QML_PLUGIN, no reference to qml_register_types_*), in the client and in every test.
# The two static libraries name each other; CMake repeats them on the link line.
function(tindral_qml_module target)
  cmake_parse_arguments(ARG "" "URI;OUTPUT_ROOT" "TYPE_FOLDERS" ${ARGN})
  if(NOT ARG_OUTPUT_ROOT)
    set(ARG_OUTPUT_ROOT "${CMAKE_BINARY_DIR}/qml")
  endif()

  file(GLOB_RECURSE views CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/qml/*.qml")
  set(qml_files "")
  foreach(file ${views})
    get_filename_component(name "${file}" NAME)
    set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${name}")
    file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${file}")
    list(APPEND qml_files "${relative}")
  endforeach()

  foreach(folder ${ARG_TYPE_FOLDERS})
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  endforeach()

  # The tooling of a module finds the modules declared before it, wherever their root is.
  set_property(GLOBAL APPEND PROPERTY TINDRAL_QML_OUTPUT_ROOTS "${ARG_OUTPUT_ROOT}")
  get_property(import_roots GLOBAL PROPERTY TINDRAL_QML_OUTPUT_ROOTS)
  list(REMOVE_DUPLICATES import_roots)

  string(REPLACE "." "/" module_folder "${ARG_URI}")
  qt_add_qml_module(${target}
    URI ${ARG_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY "${ARG_OUTPUT_ROOT}/${module_folder}"
    IMPORT_PATH ${import_roots}
    QML_FILES ${qml_files}
  )
  target_link_libraries(${target} INTERFACE ${target}plugin)
endfunction()
