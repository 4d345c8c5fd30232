# Holds the check of headers alone (HeadersAlone.cmake) to a small tree: a root whose header
# includes one of another root that the library does not see fails, naming the header; the same
# root passes once it sees that root, and so does a root whose headers include only their own.
# Run as: cmake -DCOMPILER=<c++> -DCHECK=<HeadersAlone.cmake> -DWORK=<an empty folder>
#         -P HeadersAloneTest.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/core/core/Scene.h "#pragma once\nstruct Scene {};\n")
file(WRITE ${WORK}/math/math/Point.h "#pragma once\nstruct Point {};\n")
# Included by no source of its library: only the check takes it.
file(WRITE ${WORK}/math/math/ProbeTable.h "#pragma once\n#include \"math/Point.h\"\n#include \"core/Scene.h\"\n")
file(WRITE ${WORK}/plain/plain/Own.h "#pragma once\n#include \"plain/Other.h\"\n#include <vector>\n")
file(WRITE ${WORK}/plain/plain/Other.h "#pragma once\n")
set(cases
  "past-its-layer|math|${WORK}/math|refused"
  "a-layer-it-sees|math|${WORK}/math|${WORK}/core|passes"
  "its-own-headers|plain|${WORK}/plain|passes"
)
set(failed)
foreach(row ${cases})
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 root)
  list(LENGTH fields n)
  math(EXPR last "${n} - 1")
  list(GET fields ${last} expect)
  list(SUBLIST fields 2 -1 includes)
  list(REMOVE_AT includes -1)
  list(JOIN includes "|" joined)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCOMPILER=${COMPILER} -DROOT=${WORK}/${root} -DINCLUDES=${joined}
                          -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect STREQUAL "refused")
    string(FIND "${out}" "math/ProbeTable.h: " at)
    if(result EQUAL 0 OR at EQUAL -1)
      list(APPEND failed "${name}: not refused: ${out}")
    endif()
  elseif(NOT result EQUAL 0)
    list(APPEND failed "${name}: refused: ${out}")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n  " text)
  message(FATAL_ERROR "the check of headers alone is wrong:\n  ${text}")
endif()
