# Takes every header of one include root alone through the preprocessor, with the include path of
# its library, and fails naming each header whose includes reach past it (or fail otherwise).
# Run as: cmake -DCOMPILER=<c++> -DROOT=<include root> -DINCLUDES=<include path, "|" between>
#         [-DDEFINES=<definitions, "|" between>] -P HeadersAlone.cmake
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" defines "${DEFINES}")
set(flags)
foreach(dir ${includes})
  list(APPEND flags -I${dir})
endforeach()
foreach(define ${defines})
  list(APPEND flags -D${define})
endforeach()
file(GLOB_RECURSE headers RELATIVE ${ROOT} ${ROOT}/*.h)
if(NOT headers)
  message(FATAL_ERROR "${ROOT} holds no header")
endif()
set(failed)
foreach(header ${headers})
  # As "#include "header"" in a source of the library: found through the include path.
  execute_process(COMMAND ${COMPILER} -std=c++20 -E -fdirectives-only -o /dev/null -x c++ ${flags}
                          -include ${header} /dev/null
                  RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    string(REGEX MATCH "[^\n]*error:[^\n]*" first "${error}")
    list(APPEND failed "${header}: ${first}")
  endif()
endforeach()
list(LENGTH headers count)
if(failed)
  list(JOIN failed "\n  " text)
  message(FATAL_ERROR "headers that do not stand alone in their library's layer (of ${count} in ${ROOT}):\n  ${text}")
endif()
message(STATUS "${count} headers stand alone in ${ROOT}")
