# Every compilation goes through ccache when it is installed (TALVERO_CCACHE=OFF
# or a launcher of one's own turns this off). The cache folder is ccache's own
# (CCACHE_DIR, else ${XDG_CACHE_HOME:-$HOME/.cache}/ccache), so it outlives a
# build folder and a clone.
#
# Results are shared between clones in different folders: paths inside the
# source tree reach the compiler relative to the build folder (base_dir), and
# the build folder's own path is left out of the key (hash_dir false; the debug
# information of a result from another clone names that clone's build folder).
#
# Depend mode takes a compilation's headers from the compiler's own dependency
# list, so a compilation not in the cache runs the compiler once, not its
# preprocessor too.
option(TALVERO_CCACHE "Compile through ccache when it is installed" ON)
if(TALVERO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(TALVERO_CCACHE_PROGRAM ccache)
  if(TALVERO_CCACHE_PROGRAM)
    set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
                  CCACHE_DEPEND=1 ${TALVERO_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
    message(STATUS "Compiling through ${TALVERO_CCACHE_PROGRAM}")
  endif()
endif()
