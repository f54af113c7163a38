# Warnings for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                    -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                    -Wconversion -Wsign-conversion -Wnull-dereference
                    -Wimplicit-fallthrough -Wformat=2)
if(TALVERO_WERROR)
  add_compile_options(-Werror)
endif()
