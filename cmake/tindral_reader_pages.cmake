# cmake -DREADER=<name> -DFOLDER=<folder> -DSOURCE=<assets/readers> -DNPM_MODULES=<node_modules> -P tindral_reader_pages.cmake
# Assembles one web reader into FOLDER: its own pages from SOURCE/<reader>/, the shared scripts
# of SOURCE/common/ under common/, and the npm libraries it is built on under the names the
# content server's script routes and the installer's checks read.
cmake_minimum_required(VERSION 3.25)

foreach(required READER FOLDER SOURCE NPM_MODULES)
  if(NOT ${required})
    message(FATAL_ERROR "${required} is required")
  endif()
endforeach()

set(epubjs "${NPM_MODULES}/epubjs")
set(pdfjs "${NPM_MODULES}/pdfjs-dist")

# Pairs of (source, destination below FOLDER) per reader, besides its pages and common/.
set(files_epub
  "${epubjs}/dist/epub.min.js" "lib/ePub.js"
  "${epubjs}/license" "lib/ePub.LICENSE")
set(folders_epub "${SOURCE}/audio" "audio")
set(files_pspdf
  "${pdfjs}/legacy/build/pdf.min.js" "lib/PSPDF.es.js"
  "${pdfjs}/legacy/build/pdf.worker.min.js" "lib/pdf.worker.min.js"
  "${pdfjs}/LICENSE" "lib/PSPDF.LICENSE")
# CMaps and the standard fonts: text in fonts a PDF does not embed (Korean ones among them).
set(folders_pspdf
  "${pdfjs}/cmaps" "cmaps"
  "${pdfjs}/standard_fonts" "standard_fonts")

if(NOT IS_DIRECTORY "${SOURCE}/${READER}")
  message(FATAL_ERROR "no reader sources in ${SOURCE}/${READER}")
endif()

file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
file(COPY "${SOURCE}/${READER}/" DESTINATION "${FOLDER}")
file(COPY "${SOURCE}/common/" DESTINATION "${FOLDER}/common")

set(folders ${folders_${READER}})
while(folders)
  list(POP_FRONT folders from to)
  if(NOT IS_DIRECTORY "${from}")
    message(FATAL_ERROR "${from} is missing: run scripts/fetch-assets.sh")
  endif()
  file(COPY "${from}/" DESTINATION "${FOLDER}/${to}")
endwhile()

set(files ${files_${READER}})
while(files)
  list(POP_FRONT files from to)
  if(NOT EXISTS "${from}")
    message(FATAL_ERROR "${from} is missing: run scripts/fetch-assets.sh")
  endif()
  get_filename_component(to_folder "${FOLDER}/${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${to_folder}")
  file(COPY_FILE "${from}" "${FOLDER}/${to}" ONLY_IF_DIFFERENT)
endwhile()

# Pages name the start-again guard with an empty script element; it goes in as inline text, as a
# file of its own could be the very file the engine refuses.
set(guard_marker "<script data-inline=\"common/start_again.js\"></script>")
file(READ "${SOURCE}/common/start_again.js" guard)
file(GLOB_RECURSE pages "${FOLDER}/*.html")
foreach(page ${pages})
  file(READ "${page}" text)
  string(FIND "${text}" "${guard_marker}" at)
  if(NOT at EQUAL -1)
    string(REPLACE "${guard_marker}" "<script>\n${guard}</script>" text "${text}")
    file(WRITE "${page}" "${text}")
  endif()
endforeach()
