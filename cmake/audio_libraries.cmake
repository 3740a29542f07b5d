# wav2xa's two libraries: libsoxr (resampling) and libebur128 (loudness),
# as the targets sondrel_soxr and sondrel_ebur128. A native build links
# Debian's -dev packages. A cross build (Windows, i386, WebAssembly) has no
# such package, so it builds each library here, at configure time, from the
# upstream tarball of Debian's source package of the version pinned below,
# with this build's own toolchain file; nothing of their code is kept in the
# tree. `apt-get source` fetches the tarball (a deb-src entry:
# tests/install_packages.sh adds it) and checks it against the signed
# archive's lists; the SHA-256 here pins the very bytes. The Debian patches
# of both versions touch only their pkg-config files, which are not used.
option(SONDREL_LIBRARIES_FROM_SOURCE
  "Build libsoxr and libebur128 from Debian's source packages, also natively" ${CMAKE_CROSSCOMPILING})

set(sondrel_soxr_source libsoxr 0.1.3-4 libsoxr_0.1.3.orig.tar.xz soxr-0.1.3-Source
  b111c15fdc8c029989330ff559184198c161100a59312f5dc19ddeb9b5a15889)
set(sondrel_ebur128_source libebur128 1.2.6-1 libebur128_1.2.6.orig.tar.gz libebur128-1.2.6
  baa7fc293a3d4651e244d8022ad03ab797ca3c2ad8442c43199afe8059faa613)

# libsoxr: no SIMD engine (chosen by the processor at run time, so that
# builds would differ by machine) and no OpenMP (threads of its own, and a DLL
# on Windows). wav2xa's very high quality runs in the double-precision
# engine, but the single-precision one stays: without it libsoxr 0.1.3 gives
# that engine's output a delay of its filter's (1.6 samples at 48 to 44.1 kHz).
set(sondrel_soxr_options -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DBUILD_TESTS=OFF
  -DBUILD_EXAMPLES=OFF -DWITH_VR32=OFF -DWITH_CR32S=OFF -DWITH_CR64S=OFF -DWITH_PFFFT=OFF
  -DWITH_AVFFT=OFF -DWITH_DEV_TRACE=OFF)
set(sondrel_ebur128_options)

set(sondrel_libraries_root ${CMAKE_BINARY_DIR}/audio-libraries)

# Fetches, checks, unpacks, builds and installs one library into
# audio-libraries/<name>; does nothing when the same pinned version is there.
function(SondrelBuildFromDebianSource name)
  list(GET sondrel_${name}_source 0 package)
  list(GET sondrel_${name}_source 1 version)
  list(GET sondrel_${name}_source 2 tarball)
  list(GET sondrel_${name}_source 3 folder)
  list(GET sondrel_${name}_source 4 sha256)
  set(root ${sondrel_libraries_root}/${name})
  set(stamp "${package} ${version} ${sha256} ${CMAKE_TOOLCHAIN_FILE} ${sondrel_${name}_options}")
  if(EXISTS ${root}/stamp)
    file(READ ${root}/stamp built)
    if(built STREQUAL stamp)
      return()
    endif()
  endif()
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/download)
  message(STATUS "${package} ${version}: fetching Debian's source package")
  execute_process(COMMAND apt-get source --tar-only --download-only ${package}=${version}
    WORKING_DIRECTORY ${root}/download RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
  if(failed OR NOT EXISTS ${root}/download/${tarball})
    message(FATAL_ERROR "${package} ${version}: apt-get source failed (a deb-src entry and "
      "apt-get update are needed: bash tests/install_packages.sh adds them):\n${errors}")
  endif()
  file(SHA256 ${root}/download/${tarball} got)
  if(NOT got STREQUAL sha256)
    message(FATAL_ERROR "${tarball}: SHA-256 ${got}, not the pinned ${sha256}")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${root}/download/${tarball} DESTINATION ${root})
  set(toolchain)
  if(CMAKE_TOOLCHAIN_FILE)
    set(toolchain -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
  endif()
  message(STATUS "${package} ${version}: building it")
  foreach(step IN ITEMS configure build install)
    if(step STREQUAL "configure")
      set(command ${CMAKE_COMMAND} -S ${root}/${folder} -B ${root}/build -G ${CMAKE_GENERATOR}
        ${toolchain} -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_INSTALL_PREFIX=${root}/installed
        -DCMAKE_INSTALL_LIBDIR=lib ${sondrel_${name}_options})
    elseif(step STREQUAL "build")
      set(command ${CMAKE_COMMAND} --build ${root}/build)
    else()
      set(command ${CMAKE_COMMAND} --install ${root}/build)
    endif()
    execute_process(COMMAND ${command} RESULT_VARIABLE failed OUTPUT_VARIABLE output
      ERROR_VARIABLE output)
    if(failed)
      message(FATAL_ERROR "${package} ${version}: ${step} failed:\n${output}")
    endif()
  endforeach()
  file(WRITE ${root}/stamp "${stamp}")
endfunction()

foreach(name IN ITEMS soxr ebur128)
  add_library(sondrel_${name} INTERFACE)
  if(SONDREL_LIBRARIES_FROM_SOURCE)
    SondrelBuildFromDebianSource(${name})
    set(installed ${sondrel_libraries_root}/${name}/installed)
    if(EXISTS ${installed}/lib/lib${name}.a)
      set(library ${installed}/lib/lib${name}.a)
    else()
      set(library ${installed}/lib/${name}.lib)
    endif()
    target_include_directories(sondrel_${name} SYSTEM INTERFACE ${installed}/include)
    target_link_libraries(sondrel_${name} INTERFACE ${library})
  else()
    find_path(SONDREL_${name}_INCLUDE ${name}.h)
    find_library(SONDREL_${name}_LIBRARY ${name})
    if(NOT SONDREL_${name}_INCLUDE OR NOT SONDREL_${name}_LIBRARY)
      list(GET sondrel_${name}_source 0 package)
      message(FATAL_ERROR "wav2xa needs ${package}: apt-get install ${package}-dev (or "
        "-DSONDREL_LIBRARIES_FROM_SOURCE=ON)")
    endif()
    target_include_directories(sondrel_${name} SYSTEM INTERFACE ${SONDREL_${name}_INCLUDE})
    target_link_libraries(sondrel_${name} INTERFACE ${SONDREL_${name}_LIBRARY})
  endif()
  if(NOT WIN32)
    target_link_libraries(sondrel_${name} INTERFACE m)
  endif()
endforeach()
# libsoxr calls its stages and transforms through pointers cast to one
# generic type, which WebAssembly refuses at the call unless told to adapt.
if(EMSCRIPTEN)
  target_link_options(sondrel_soxr INTERFACE -sEMULATE_FUNCTION_POINTER_CASTS=1)
endif()
