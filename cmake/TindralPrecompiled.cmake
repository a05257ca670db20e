# Precompiled headers, each parsed once and shared by many targets (REUSE_FROM): one for the
# subsystem libraries, one for the test programs of each test folder (Qt Test's headers test the
# folder's own QT_TESTCASE_SOURCEDIR/BUILDDIR). A header per target would cost more than it saves.
# Each donor links the Qt modules every one of its users links, so the macros the headers test are
# defined alike on both sides; GCC falls back to the plain headers (a -Winvalid-pch warning) where
# they are not.

option(TINDRAL_PRECOMPILED_HEADERS "Share precompiled Qt, QCoro and standard headers between targets" ON)

set(_tindral_pch_common
  <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <vector>
  <QByteArray> <QDir> <QFile> <QFileInfo> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue>
  <QList> <QObject> <QPointer> <QRegularExpression> <QString> <QStringList> <QTimer> <QUrl>
  <QCoro/QCoroTask>)

if(TINDRAL_PRECOMPILED_HEADERS)
  add_library(tindral_src_pch OBJECT "${CMAKE_SOURCE_DIR}/cmake/pch/anchor.cpp")
  target_link_libraries(tindral_src_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Network Qt6::Multimedia QCoro6::Core)
  target_precompile_headers(tindral_src_pch PRIVATE ${_tindral_pch_common} <QDateTime> <QHash> <QVariant>)
endif()

# tindral_use_precompiled_headers(<src|test> <target>)
# A test target takes its folder's header, made with the first test of the folder.
function(tindral_use_precompiled_headers kind target)
  if(NOT TINDRAL_PRECOMPILED_HEADERS)
    return()
  endif()
  set(donor tindral_src_pch)
  if(kind STREQUAL "test")
    get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
    set(donor tindral_test_pch_${folder})
    if(NOT TARGET ${donor})
      add_library(${donor} OBJECT "${CMAKE_SOURCE_DIR}/cmake/pch/anchor.cpp")
      target_link_libraries(${donor} PRIVATE Qt6::Core Qt6::Gui Qt6::Network Qt6::Multimedia Qt6::Test QCoro6::Core)
      target_precompile_headers(${donor} PRIVATE ${_tindral_pch_common} <QTest> <QSignalSpy> <QTemporaryDir>)
    endif()
    # A test includes its own moc output, so the target's generated moc file is empty; with the
    # header it would still take seconds, instantiating what the header left pending.
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()
