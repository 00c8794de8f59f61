# Build helpers shared by every folder.

# Our code (generated code included) builds free of warnings; -Werror keeps it so.
set(GW_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror)
# GCC 12 reports "literal" + std::string at -O2 as overlapping memcpy inside libstdc++ (GCC bug 105329).
# It also takes, at -O2, an atomic count increment through a pointer it cannot prove non-null (a counted pointer
# made from `this` in a generated const iterator) for a write into a region of size 0.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND GW_WARNINGS -Wno-restrict -Wno-stringop-overflow)
endif()
# The notifiee of a derived entity binds only to that entity: hiding the base's notifierIs is the point.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND GW_WARNINGS -Wno-overloaded-virtual)
endif()
set(GW_ORBGEN ${CMAKE_SOURCE_DIR}/tools/orbgen/orbgen.py)

file(GLOB GW_ORBGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/orbgen/*.py)
# Generated headers live under GW_GEN_DIR in the folder of their schema: "platform/vmwarevi/VmwareViInventory.h".
set(GW_GEN_DIR ${CMAKE_BINARY_DIR}/gen)

# gw_orbgen(OUT_VAR SCHEMA...): generates C++ for entity schemas into the build tree.
function(gw_orbgen out_var)
  set(generated)
  foreach(schema ${ARGN})
    get_filename_component(path ${schema} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(dir ${path} DIRECTORY)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
    get_filename_component(base ${path} NAME_WE)
    set(out_dir ${GW_GEN_DIR}/${folder})
    add_custom_command(
      OUTPUT ${out_dir}/${base}.h ${out_dir}/${base}.cpp
      COMMAND ${Python3_EXECUTABLE} ${GW_ORBGEN} ${path} ${GW_GEN_DIR} ${folder}
      DEPENDS ${path} ${GW_ORBGEN_SOURCES}
      COMMENT "orbgen ${schema}")
    list(APPEND generated ${out_dir}/${base}.cpp ${out_dir}/${base}.h)
  endforeach()
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()

# gw_add_library(NAME SOURCES ... [SCHEMAS ...] [DEPS ...])
function(gw_add_library name)
  cmake_parse_arguments(GW "" "" "SOURCES;SCHEMAS;DEPS" ${ARGN})
  gw_orbgen(generated ${GW_SCHEMAS})
  add_library(${name} ${GW_SOURCES} ${generated})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${GW_GEN_DIR})
  target_compile_options(${name} PRIVATE ${GW_WARNINGS})
  target_link_libraries(${name} PUBLIC ${GW_DEPS})
endfunction()

# gw_add_test(NAME [WAITS] SOURCES ... [SCHEMAS ...] [DEPS ...]): one GoogleTest binary registered with CTest.
# WAITS: its tests spend their time waiting on a daemon or a simulator, not computing. The others each ask for
# one of the "cores" that a resource file (scripts/test.sh writes one) shares out, so that `ctest -j` can run
# many more waiting tests than there are cores beside them; the waiting ones start first. Without a resource
# file, ctest treats all alike.
function(gw_add_test name)
  cmake_parse_arguments(GW "WAITS" "" "SOURCES;SCHEMAS;DEPS" ${ARGN})
  gw_orbgen(generated ${GW_SCHEMAS})
  add_executable(${name} ${GW_SOURCES} ${generated})
  target_include_directories(${name} PRIVATE ${GW_GEN_DIR})
  target_compile_options(${name} PRIVATE ${GW_WARNINGS})
  target_link_libraries(${name} PRIVATE ${GW_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  if(GW_WAITS)
    set(share COST 1000)
  else()
    set(share RESOURCE_GROUPS cores:1)
  endif()
  # Labelled with the binary's name, so that `ctest -L` picks a binary's tests.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name} ${share})
endfunction()

# gw_folder_files(DIR SOURCES_VAR TESTS_VAR): a folder's *.cpp less its *Test.cpp, and its *Test.cpp.
function(gw_folder_files dir sources_var tests_var)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*Test.cpp)
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${tests_var} ${tests} PARENT_SCOPE)
endfunction()

# gw_add_folder(NAME [SCHEMAS ...] [TEST_SCHEMAS ...] [DEPS ...] [TEST_DEPS ...] [EXCLUDE ...])
# The usual folder: its *.cpp (less *Test.cpp) form library NAME, its *Test.cpp one test binary NAME_tests.
# EXCLUDE names sources that form a library of their own.
function(gw_add_folder name)
  cmake_parse_arguments(GW "" "" "SCHEMAS;TEST_SCHEMAS;DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  gw_folder_files(${CMAKE_CURRENT_SOURCE_DIR} sources tests)
  list(TRANSFORM GW_EXCLUDE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(GW_EXCLUDE)
    list(REMOVE_ITEM sources ${GW_EXCLUDE})
  endif()
  gw_add_library(${name} SOURCES ${sources} SCHEMAS ${GW_SCHEMAS} DEPS ${GW_DEPS})
  if(tests)
    gw_add_test(${name}_tests SOURCES ${tests} SCHEMAS ${GW_TEST_SCHEMAS} DEPS ${name} ${GW_TEST_DEPS})
  endif()
endfunction()

# gw_add_tree(NAME FOLDERS ... [SCHEMAS ...] [DEPS ...] [TEST_DEPS ...])
# Folders (below the source root) whose code includes one another both ways: their *.cpp (less *Test.cpp)
# form one library NAME, so that no two libraries depend on each other, and each folder's *Test.cpp one
# test binary FOLDER_tests. Schemas are named from the source root ("cli/ShowCallbacks.schema").
function(gw_add_tree name)
  cmake_parse_arguments(GW "" "" "FOLDERS;SCHEMAS;DEPS;TEST_DEPS" ${ARGN})
  set(all)
  foreach(folder ${GW_FOLDERS})
    gw_folder_files(${CMAKE_SOURCE_DIR}/${folder} sources tests_${folder})
    list(APPEND all ${sources})
  endforeach()
  list(TRANSFORM GW_SCHEMAS PREPEND ${CMAKE_SOURCE_DIR}/)
  gw_add_library(${name} SOURCES ${all} SCHEMAS ${GW_SCHEMAS} DEPS ${GW_DEPS})
  foreach(folder ${GW_FOLDERS})
    if(tests_${folder})
      gw_add_test(${folder}_tests SOURCES ${tests_${folder}} DEPS ${name} ${GW_TEST_DEPS})
    endif()
  endforeach()
endfunction()
