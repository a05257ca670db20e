# cmake -DREADER=<name> -DFOLDER=<folder> -P tindral_reader_pages.cmake
# Writes a minimal reader of our own into FOLDER: its index page and the script files the content
# server and the installer look for. Stands in until the reader apps are built from their sources.
cmake_minimum_required(VERSION 3.25)

if(NOT READER OR NOT FOLDER)
  message(FATAL_ERROR "READER and FOLDER are required")
endif()

# The entry script of each reader, below its folder.
set(script_epub "lib/ePub.js")
set(script_pspdf "lib/PSPDF.es.js")
set(script_webtoon "lib/comic.js")
set(script_spinoff "")
set(script_story "")
set(script "${script_${READER}}")

file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")

set(script_tag "")
if(script)
  set(script_tag "  <script src=\"${script}\"></script>\n")
  file(WRITE "${FOLDER}/${script}"
    "// ${READER} reader: stand-in script of the client's own minimal reader.\n"
    "window.tindralReader = { name: '${READER}', ready: true };\n")
endif()

file(WRITE "${FOLDER}/index.html"
  "<!DOCTYPE html>\n"
  "<html lang=\"ko\">\n"
  "<head>\n"
  "  <meta charset=\"utf-8\">\n"
  "  <title>${READER} reader</title>\n"
  "${script_tag}"
  "</head>\n"
  "<body>\n"
  "  <main id=\"reader\" data-reader=\"${READER}\"></main>\n"
  "</body>\n"
  "</html>\n")
