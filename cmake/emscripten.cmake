# The web preset's toolchain: Emscripten's own, wherever em-config says it
# is installed (Debian's emscripten package, or an emsdk on the PATH).
find_program(SONDREL_EM_CONFIG em-config)
if(NOT SONDREL_EM_CONFIG)
  message(FATAL_ERROR "the web build needs Emscripten: apt-get install emscripten")
endif()
execute_process(COMMAND ${SONDREL_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE emscripten_root
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
include(${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
