# tindral_qml_module(<target> URI <uri> [TYPE_FOLDERS <folders…>])
# Makes the subsystem library <target> the QML module <uri>, with every .qml file below its qml/
# folder; each keeps its bare file name inside the module, so views move between folders freely.
# TYPE_FOLDERS: folders of the headers declaring QML types, which the generated type registration
# includes by bare name. Every module's build-tree copy goes below ${CMAKE_BINARY_DIR}/qml, the one
# import path the QML tooling reads.
#
# Registration: whoever links <target> also links its static plugin <target>plugin. Qt generates
# an object beside the plugin that imports it at start-up, and the plugin refers to the module's
# type registration, so a static link keeps that registration without anything in C++ (no
# Q_IMPORT_QML_PLUGIN, no reference to qml_register_types_*), in the client and in every test.
# The two static libraries name each other; CMake repeats them on the link line.
function(tindral_qml_module target)
  cmake_parse_arguments(ARG "" "URI" "TYPE_FOLDERS" ${ARGN})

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

  string(REPLACE "." "/" module_folder "${ARG_URI}")
  qt_add_qml_module(${target}
    URI ${ARG_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/qml/${module_folder}"
    IMPORT_PATH "${CMAKE_BINARY_DIR}/qml"
    QML_FILES ${qml_files}
  )
  target_link_libraries(${target} INTERFACE ${target}plugin)
endfunction()
