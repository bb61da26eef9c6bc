# Installs the build into a scratch prefix and checks that what a desktop needs is in place:
#   cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file IN ITEMS bin/vantrel bin/vantrel-report share/applications/vantrel.desktop
    share/icons/hicolor/128x128/apps/vantrel.png share/man/man1/vantrel.1
    share/man/man1/vantrel-report.1)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/vantrel.desktop" entry)
foreach(line IN ITEMS "Exec=vantrel %f\n" "Icon=vantrel\n" "Name[ru]=Vantrel\n"
    "Type=Application\n" "Comment[ru]=Список проходов")
  string(FIND "${entry}" "\n${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks '${line}'")
  endif()
endforeach()
string(FIND "${entry}" "\nMimeType=text/html;application/xml;\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the desktop entry lacks its MimeType line")
endif()
file(REMOVE_RECURSE "${PREFIX}")
