# Build helpers shared by every folder.

set(GW_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror=return-type)
# GCC 12 reports "literal" + std::string at -O2 as overlapping memcpy inside libstdc++ (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND GW_WARNINGS -Wno-restrict)
endif()
set(GW_ORBGEN ${CMAKE_SOURCE_DIR}/tools/orbgen/orbgen.py)

file(GLOB GW_ORBGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/orbgen/*.py)
# Generated headers live under GW_GEN_DIR in the folder of their schema: "platform/vmwarevi/VmwareViInventory.h".
set(GW_GEN_DIR ${CMAKE_BINARY_DIR}/gen)

# gw_orbgen(OUT_VAR SCHEMA...): generates C++ for entity schemas into the build tree.
function(gw_orbgen out_var)
  set(generated)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(schema ${ARGN})
    get_filename_component(base ${schema} NAME_WE)
    set(out_dir ${GW_GEN_DIR}/${folder})
    add_custom_command(
      OUTPUT ${out_dir}/${base}.h ${out_dir}/${base}.cpp
      COMMAND ${Python3_EXECUTABLE} ${GW_ORBGEN} ${CMAKE_CURRENT_SOURCE_DIR}/${schema} ${GW_GEN_DIR} ${folder}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${schema} ${GW_ORBGEN_SOURCES}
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

# gw_add_test(NAME SOURCES ... [SCHEMAS ...] [DEPS ...]): one GoogleTest binary registered with CTest.
function(gw_add_test name)
  cmake_parse_arguments(GW "" "" "SOURCES;SCHEMAS;DEPS" ${ARGN})
  gw_orbgen(generated ${GW_SCHEMAS})
  add_executable(${name} ${GW_SOURCES} ${generated})
  target_include_directories(${name} PRIVATE ${GW_GEN_DIR})
  target_compile_options(${name} PRIVATE ${GW_WARNINGS})
  target_link_libraries(${name} PRIVATE ${GW_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# gw_add_folder(NAME [SCHEMAS ...] [TEST_SCHEMAS ...] [DEPS ...] [TEST_DEPS ...])
# The usual folder: its *.cpp (less *Test.cpp) form library NAME, its *Test.cpp one test binary NAME_tests.
function(gw_add_folder name)
  cmake_parse_arguments(GW "" "" "SCHEMAS;TEST_SCHEMAS;DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  gw_add_library(${name} SOURCES ${sources} SCHEMAS ${GW_SCHEMAS} DEPS ${GW_DEPS})
  if(tests)
    gw_add_test(${name}_tests SOURCES ${tests} SCHEMAS ${GW_TEST_SCHEMAS} DEPS ${name} ${GW_TEST_DEPS})
  endif()
endfunction()
