# Holds the include check (IncludePaths.cmake) to a table of small trees: each bad include is
# refused, naming its file, and the includes the tree uses pass. Run as:
# cmake -DCHECK=<IncludePaths.cmake> -DWORK=<an empty folder> -P IncludePathsTest.cmake
# Each case: its name, the file it writes, the line in it, "refused" or "passes".
set(cases
  "dots-first|geometry/model/Reader.cpp|#include \"../model/Reader.h\"|refused"
  "dot-first|core/Scene.cpp|#include \"./Scene.h\"|refused"
  "dots-inside|geometry/model/Reader.cpp|#include \"model/../../platform/win32/Win32Types.h\"|refused"
  "dots-inside-angled|core/events/Event.cpp|#include <events/../../platform/win32/Window.h>|refused"
  "dot-inside|core/Scene.cpp|#include \"core/./Scene.h\"|refused"
  "bare-beside|platform/text/Folders.cpp|#include \"TempFolders.h\"|refused"
  "from-the-top|platform/text/Folders.cpp|#include \"platform/text/TempFolders.h\"|passes"
  "bare-system|core/Scene.cpp|#include <vector>|passes"
  "bare-not-beside|core/Scene.cpp|#include \"zlib.h\"|passes"
  "bare-beside-in-tests|tests/browser/PageTest.cpp|#include \"BrowserPage.h\"|passes"
)
set(failed)
foreach(row ${cases})
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 line)
  list(GET fields 3 expect)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${file} "${line}\n")
  # Every header the lines name, beside its includer or from the top, exists.
  file(WRITE ${root}/platform/text/TempFolders.h "")
  file(WRITE ${root}/platform/win32/Win32Types.h "")
  file(WRITE ${root}/platform/win32/Window.h "")
  file(WRITE ${root}/geometry/model/Reader.h "")
  file(WRITE ${root}/core/Scene.h "")
  file(WRITE ${root}/tests/browser/BrowserPage.h "")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK} RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(expect STREQUAL "refused")
    string(FIND "${out}" "${file}: ${line}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      list(APPEND failed "${name}: not refused (${file}: ${line}): ${out}")
    endif()
  elseif(NOT result EQUAL 0)
    list(APPEND failed "${name}: refused (${file}: ${line}): ${out}")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n  " text)
  message(FATAL_ERROR "the include check is wrong:\n  ${text}")
endif()
