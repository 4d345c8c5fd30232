# Helpers shared by the folders' CMakeLists.

# Every library has an include root of its own in the build tree, build/include/<target>, that
# holds links to the headers of its own folders under their paths in the source tree
# ("core/Scene.h"). A target sees its own root and those of the libraries it links, and nothing
# else: an include of a library that is not a declared dependency fails to compile.
#
# vt_expose_headers(name DIR ...): the headers (*.h) of the folders DIR (relative to the top of the
# tree) become the target's include root; PUBLIC, or INTERFACE for a header-only library.
function(vt_expose_headers name)
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  foreach(dir ${ARGN})
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    # A service's headers belong to its own root (vt_add_services), whose target links the
    # library that holds its code.
    get_property(services GLOBAL PROPERTY VT_SERVICE_HEADERS)
    if(services)
      list(REMOVE_ITEM headers ${services})
    endif()
    file(MAKE_DIRECTORY ${root}/${dir})
    foreach(header ${headers})
      get_filename_component(file ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${dir}/${file} SYMBOLIC)
    endforeach()
  endforeach()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${root})
  else()
    target_include_directories(${name} PUBLIC ${root})
  endif()
  # The layer check (tests/layers) takes every header of every include root alone.
  set_property(GLOBAL APPEND PROPERTY VT_INCLUDE_ROOTS ${name})
endfunction()

# The folders the target's sources lie in, relative to the top of the tree, once all of them are
# known (sources may be added after the library is made), become its include root.
function(vt_expose_source_folders name)
  get_target_property(sources ${name} SOURCES)
  get_target_property(base ${name} SOURCE_DIR)
  set(dirs)
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${base})
    get_filename_component(dir ${path} DIRECTORY)
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  vt_expose_headers(${name} ${dirs})
endfunction()

# vt_add_library(name SOURCES ... [DEPS ...]): one static library per folder, usable from the
# shared libraries of the hosts (position-independent, hidden visibility).
function(vt_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL vt_expose_source_folders ${name})")
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# vt_add_services(TARGET name SOURCES ... [HEADERS ...] [ALL_HEADERS] [EXCEPT ...] [PRIVATE_DEPS ...]):
# sources of the folder that belong to the process-wide services, the shared library vt_services
# (platform/services), whose symbols are the interface of those services to the programs and
# components that link it. Each service is named by an interface target of its own (TARGET) with an
# include root of its own: the header of each such source, the HEADERS named, or with ALL_HEADERS
# every header of the folder but those of EXCEPT. A library that links the service sees those
# headers and no other service's; the headers leave the include root of their folder's library.
function(vt_add_services)
  cmake_parse_arguments(ARG "ALL_HEADERS" "TARGET" "SOURCES;HEADERS;EXCEPT;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_TARGET)
    message(FATAL_ERROR "vt_add_services: a service needs a TARGET that names it")
  endif()
  set(sources)
  set(headers)
  foreach(source ${ARG_SOURCES})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${path})
    string(REGEX REPLACE "\\.cpp$" ".h" header ${path})
    if(EXISTS ${header})
      list(APPEND headers ${header})
    endif()
  endforeach()
  foreach(header ${ARG_HEADERS})
    get_filename_component(path ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND headers ${path})
  endforeach()
  if(ARG_ALL_HEADERS)
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(header ${ARG_EXCEPT})
      get_filename_component(path ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(REMOVE_ITEM all ${path})
    endforeach()
    list(APPEND headers ${all})
  endif()
  target_sources(vt_services PRIVATE ${sources})
  set(root ${PROJECT_BINARY_DIR}/include/${ARG_TARGET})
  if(NOT TARGET ${ARG_TARGET})
    add_library(${ARG_TARGET} INTERFACE)
    file(REMOVE_RECURSE ${root})
    target_include_directories(${ARG_TARGET} INTERFACE ${root})
    target_link_libraries(${ARG_TARGET} INTERFACE vt_services)
    # The services library is one: its sources see every service's headers.
    target_include_directories(vt_services PRIVATE ${root})
    set_property(GLOBAL APPEND PROPERTY VT_INCLUDE_ROOTS ${ARG_TARGET})
  endif()
  foreach(header ${headers})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${header})
    get_filename_component(dir ${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${root}/${dir})
    file(CREATE_LINK ${header} ${root}/${rel} SYMBOLIC)
    set_property(GLOBAL APPEND PROPERTY VT_SERVICE_HEADERS ${header})
  endforeach()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(vt_services PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# vt_link_no_undefined(target): the shared library's link fails on any symbol it uses and does not
# find, so that a missing source or library shows when it is built, not when it is loaded. Not with
# clang's sanitizers: clang links their runtime into programs only, and a shared library finds it
# in the program that loads it.
function(vt_link_no_undefined name)
  if(NOT (VT_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# vt_add_test(name LABEL label SOURCES ... DEPS ... [LAUNCHER command ...]): one GoogleTest
# program, registered with CTest (run through the launcher when one is given).
function(vt_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS;LAUNCHER" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}> --gtest_brief=1)
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
endfunction()
