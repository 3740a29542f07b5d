# The release build (preset "release"): builds nothing itself, but drives one
# build of this tree per platform, each packaged by its own CPack
# configuration (the release-* package presets), into one packages folder;
# the web build packs its ZIP as it builds.
include(ExternalProject)

set(release_packages ${CMAKE_BINARY_DIR}/packages)
set(release_options
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_TESTING=OFF
  -DSONDREL_BENCH=OFF
  -DCPACK_PACKAGE_DIRECTORY=${release_packages})

# One platform at a time: each build already keeps every core busy.
set(previous)
foreach(platform IN ITEMS linux win32 win64 web)
  set(platform_options)
  if(platform STREQUAL "linux")
    # The hardening that Debian builds its own packages with.
    set(platform_options "-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -fstack-protector-strong"
      "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now")
  elseif(platform STREQUAL "win32")
    set(platform_options -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake)
  elseif(platform STREQUAL "win64")
    set(platform_options -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-x86_64.cmake)
  elseif(platform STREQUAL "web")
    # Its build makes sondrel-<version>-web.zip in the packages folder itself.
    set(platform_options -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/emscripten.cmake)
  endif()
  ExternalProject_Add(release_${platform}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${platform}
    PREFIX ${CMAKE_BINARY_DIR}/steps/${platform}
    CMAKE_ARGS ${release_options} ${platform_options}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    DEPENDS ${previous})
  set(previous release_${platform})
endforeach()
