# The release build (preset "release"): builds nothing itself, but drives one
# build of this tree per platform, each packaged by its own CPack
# configuration (the release-* package presets), into one packages folder;
# the web build packs its ZIP as it builds.
include(ExternalProject)

# Every tool the four builds need, found before any of them starts, so that a
# missing one stops the release at once and not after the first builds.
foreach(tool IN ITEMS i686-w64-mingw32-g++ x86_64-w64-mingw32-g++ em-config node npm dpkg-shlibdeps)
  string(MAKE_C_IDENTIFIER "SONDREL_RELEASE_${tool}" variable)
  find_program(${variable} ${tool})
  if(NOT ${variable})
    message(FATAL_ERROR "the release build needs ${tool}: bash tests/install_packages.sh installs"
      " every package the builds need")
  endif()
endforeach()

set(release_packages ${CMAKE_BINARY_DIR}/packages)
set(release_options
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_TESTING=OFF
  -DSONDREL_BENCH=OFF
  -DCPACK_PACKAGE_DIRECTORY=${release_packages})
if(DEFINED SONDREL_WERROR)
  list(APPEND release_options -DSONDREL_WERROR=${SONDREL_WERROR})
endif()

# One platform at a time: each build already keeps every core busy. The
# 32-bit Windows build comes first: its suites are the longest, and the test
# command starts them as soon as it is done (target release_win32).
set(previous)
foreach(platform IN ITEMS win32 win64 web linux)
  set(platform_options)
  if(platform STREQUAL "linux")
    # The hardening that Debian builds its own packages with.
    # wav2xa's two libraries built in, so that the tarball's programs run
    # where the libraries are not installed, as the Debian package's do.
    set(platform_options "-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -fstack-protector-strong"
      "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now" -DSONDREL_LIBRARIES_FROM_SOURCE=ON)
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
