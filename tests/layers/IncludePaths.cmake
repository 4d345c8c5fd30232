# Fails, naming each place, when a source or header of the tree includes a file by a path that is
# not one from the top of the tree: a path with a "." or ".." part anywhere ("../x.h",
# "model/../../platform/x.h"), which reaches past the include roots from the including file's
# folder; or, outside tests/, a bare name that names a file beside the including one, which is
# found there before any include root, whatever its library may see. (Tests include the headers
# they share beside them.) Run as: cmake -DROOT=<top of the tree> -P IncludePaths.cmake
set(folders math core geometry player platform hosts browser regsvr tests bench)
set(found)
foreach(folder ${folders})
  if(NOT EXISTS ${ROOT}/${folder})
    continue()
  endif()
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c)
  foreach(file ${files})
    file(RELATIVE_PATH rel ${ROOT} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?\\.\\.?/")
    foreach(line ${lines})
      list(APPEND found "${rel}: ${line}")
    endforeach()
    if(folder STREQUAL "tests")
      continue()
    endif()
    get_filename_component(beside ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)\".*$" "\\1" name "${line}")
      if(EXISTS ${beside}/${name})
        list(APPEND found "${rel}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "include by a path that is not from the top of the tree (include from the top of the tree "
                      "instead):\n  ${text}")
endif()
