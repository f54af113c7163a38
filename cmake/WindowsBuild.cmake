# The Windows build: the platform layer on the Windows API and the parts above
# it that build for Windows, with their tests. The tests run under Wine
# (wine64) in a prefix of the build's own (<build>/wineprefix), made when the
# first test needs it.
# Programs and their DLLs in one folder, where the programs find the DLLs.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# RapidJSON is header-only: its folder alone, not the build machine's others.
set(_rapidjson ${CMAKE_BINARY_DIR}/rapidjson-include)
if(NOT EXISTS ${_rapidjson}/rapidjson)
  file(MAKE_DIRECTORY ${_rapidjson})
  file(CREATE_LINK /usr/include/rapidjson ${_rapidjson}/rapidjson SYMBOLIC)
endif()
include_directories(SYSTEM ${_rapidjson})

add_subdirectory(hostsim/gs)
add_subdirectory(hostsim/http)
add_subdirectory(host/api)
add_subdirectory(platform)
add_subdirectory(core)
add_subdirectory(updates)
# The feed without its page (the UI kit draws through cairo, which Debian has
# not built for Windows).
add_subdirectory(messages)

if(NOT TALVERO_TESTS)
  return()
endif()

enable_testing()
# GoogleTest from its sources, built with the same compilers.
set(TALVERO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${TALVERO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(_gtest gtest gtest_main gmock gmock_main)
  target_compile_options(${_gtest} PRIVATE -w)
  if(NOT TARGET GTest::${_gtest})
    add_library(GTest::${_gtest} ALIAS ${_gtest})
  endif()
endforeach()

find_program(TALVERO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TALVERO_WINE NAMES wine64 wine)
if(NOT TALVERO_WINE)
  message(WARNING "No wine64: the Windows test programs build but do not run")
endif()
set(TALVERO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
add_subdirectory(tests)
