# The web readers and the voice archive as the client ships them.
#
# Each reader is assembled under <build>/readers/<name>_reader/ and packed at build time into
# <build>/readers/<name>_reader.zip, which goes uncompressed into a Qt resource
# (":/readers/<name>_reader.zip") so that the installer streams entries straight out of it.
# Each folder holds our own reader app from assets/readers/<name>/ with the shared scripts of
# assets/readers/common/ and the npm libraries it runs on (epubjs, pdfjs-dist), which
# scripts/fetch-assets.sh fetches into the asset cache; nothing of it is committed.
# assets/voices/ (its "voices" folder) is packed the same way into ":/voices/voices.zip" when it
# is there; without it the client ships no voice archive.

set(TINDRAL_READER_NAMES epub pspdf spinoff story webtoon)
set(TINDRAL_READERS_DIR "${CMAKE_BINARY_DIR}/readers" CACHE INTERNAL "Where the readers are assembled and packed")
set(TINDRAL_VOICES_SOURCE_DIR "${CMAKE_SOURCE_DIR}/assets/voices")
set(TINDRAL_READERS_SOURCE_DIR "${CMAKE_SOURCE_DIR}/assets/readers")

# tindral_add_readers(<library target>)
# Adds the target tindral_readers (the five folders and archives) and the resources on <library target>.
function(tindral_add_readers target)
  set(pages_script "${CMAKE_SOURCE_DIR}/cmake/tindral_reader_pages.cmake")
  # The asset cache of the design system (src/design) holds the reader libraries too.
  set(npm_modules "${TINDRAL_ASSET_CACHE}/node_modules")
  foreach(required "${npm_modules}/epubjs/dist/epub.min.js" "${npm_modules}/pdfjs-dist/legacy/build/pdf.min.js")
    if(NOT EXISTS "${required}")
      message(FATAL_ERROR "Reader libraries are missing (${required}). Run scripts/fetch-assets.sh "
                          "(scripts/setup.sh does), or set TINDRAL_ASSET_CACHE to where they were fetched.")
    endif()
  endforeach()
  file(GLOB_RECURSE reader_sources CONFIGURE_DEPENDS "${TINDRAL_READERS_SOURCE_DIR}/*")
  set(library_files
    "${npm_modules}/epubjs/package.json"
    "${npm_modules}/pdfjs-dist/package.json")
  set(archives "")
  foreach(name ${TINDRAL_READER_NAMES})
    set(folder "${TINDRAL_READERS_DIR}/${name}_reader")
    set(stamp "${TINDRAL_READERS_DIR}/${name}_reader.stamp")
    set(archive "${TINDRAL_READERS_DIR}/${name}_reader.zip")
    add_custom_command(
      OUTPUT "${stamp}"
      COMMAND ${CMAKE_COMMAND} -DREADER=${name} -DFOLDER=${folder} -DSOURCE=${TINDRAL_READERS_SOURCE_DIR}
              -DNPM_MODULES=${npm_modules} -P "${pages_script}"
      COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
      DEPENDS "${pages_script}" ${reader_sources} ${library_files}
      COMMENT "Assembling the ${name} reader"
      VERBATIM)
    # The archive holds the reader's files at its top level.
    add_custom_command(
      OUTPUT "${archive}"
      COMMAND ${CMAKE_COMMAND} -E rm -f "${archive}"
      COMMAND ${CMAKE_COMMAND} -E tar cf "${archive}" --format=zip .
      WORKING_DIRECTORY "${folder}"
      DEPENDS "${stamp}"
      COMMENT "Packing ${name}_reader.zip"
      VERBATIM)
    list(APPEND archives "${archive}")
  endforeach()
  add_custom_target(tindral_readers DEPENDS ${archives})
  # Already deflated: rcc must not pack them again, or a read would inflate the whole archive.
  qt_add_resources(${target} "tindral_readers"
    PREFIX "/readers"
    BASE "${TINDRAL_READERS_DIR}"
    FILES ${archives}
    OPTIONS --no-compress)

  if(EXISTS "${TINDRAL_VOICES_SOURCE_DIR}/voices")
    file(GLOB_RECURSE voice_files CONFIGURE_DEPENDS "${TINDRAL_VOICES_SOURCE_DIR}/voices/*")
    set(voices_archive "${CMAKE_BINARY_DIR}/voices/voices.zip")
    add_custom_command(
      OUTPUT "${voices_archive}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/voices"
      COMMAND ${CMAKE_COMMAND} -E rm -f "${voices_archive}"
      COMMAND ${CMAKE_COMMAND} -E tar cf "${voices_archive}" --format=zip voices
      WORKING_DIRECTORY "${TINDRAL_VOICES_SOURCE_DIR}"
      DEPENDS ${voice_files}
      COMMENT "Packing voices.zip"
      VERBATIM)
    qt_add_resources(${target} "tindral_voices"
      PREFIX "/voices"
      BASE "${CMAKE_BINARY_DIR}/voices"
      FILES "${voices_archive}"
      OPTIONS --no-compress)
  endif()
endfunction()
