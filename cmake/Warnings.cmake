# Warnings for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                    -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                    -Wconversion -Wsign-conversion -Wnull-dereference
                    -Wimplicit-fallthrough -Wformat=2)
# GCC 12, when it optimises, reports an overlapping copy inside its own string
# concatenation ("text" + std::string&&) that cannot happen: a false report of
# that version, fixed in later ones, which would bury real warnings of a
# release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(TALVERO_WERROR)
  add_compile_options(-Werror)
endif()
