# TALVERO_SANITIZE=address,undefined or thread: instrument everything.
if(TALVERO_SANITIZE)
  set(_san "-fsanitize=${TALVERO_SANITIZE}")
  add_compile_options(${_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(${_san})
endif()
