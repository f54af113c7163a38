# The stand-in Windows system folder: our own programs standing for the system
# tools the add-on starts (by full path in the system folder), at the places
# Windows gives them. A session or a test sets SystemRoot to
# TALVERO_SYSTEM_ROOT; the programs are under its System32 folder.
#
#   talvero_system_program(<executable target> <path under System32>)
#
# copies the program there after each build of it. Tests that start one name
# the target talvero_system_folder with NEEDS.
set(TALVERO_SYSTEM_ROOT ${PROJECT_BINARY_DIR}/windows)
add_custom_target(talvero_system_folder)

function(talvero_system_program target relative)
  set(_to ${TALVERO_SYSTEM_ROOT}/System32/${relative})
  get_filename_component(_dir ${_to} DIRECTORY)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${_to}
    VERBATIM)
  add_dependencies(talvero_system_folder ${target})
endfunction()
