# What `cmake --install` puts where, and the packages that CPack makes of it:
# on Windows a ZIP holding one folder, on Linux a Debian package and a tarball
# of the same files. Included after every program's add_subdirectory.
include(GNUInstallDirs)

# Installed programs are stripped; `cmake --install` asks for it only with
# --strip, so the default is set here, ahead of every install rule.
install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP 1)\nendif()")

set(sondrel_programs xa_tool wav2xa)
if(TARGET xa2wav_exe)
  list(APPEND sondrel_programs xa2wav_exe)
endif()
if(TARGET sondrel)
  list(APPEND sondrel_programs sondrel)
endif()

if(WIN32)
  # One folder, as a player unpacks it: sondrel.exe looks for TOOL.exe in the
  # folder it starts in, and the texts open in Notepad.
  install(TARGETS ${sondrel_programs} RUNTIME DESTINATION .)
  # The players' text has a source of its own: the README.md is for every
  # platform and in Markdown, which Notepad shows as it is.
  configure_file(${PROJECT_SOURCE_DIR}/docs/windows-readme.txt.in ${CMAKE_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY
    NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  install(TARGETS ${sondrel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Man pages go compressed, with no name or time in the gzip header, as
  # Debian wants them.
  set(man_pages xa2wav.1 wav2xa.1)
  set(compressed_pages)
  foreach(page IN LISTS man_pages)
    set(filled ${CMAKE_BINARY_DIR}/man/${page})
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.in ${filled} @ONLY)
    add_custom_command(OUTPUT ${filled}.gz
      COMMAND gzip -9nkf ${filled}
      DEPENDS ${filled}
      COMMENT "Compressing ${page}")
    list(APPEND compressed_pages ${filled}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${compressed_pages})
  install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The licence as Debian's machine-readable copyright file: LICENSE's
  # copyright line, then its text indented by one blank, "." for empty lines.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)\n\n(.*)$" matched "${license}")
  if(NOT matched)
    message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
  endif()
  set(SONDREL_COPYRIGHT "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" license_text)
  string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REPLACE "\n" "\n " SONDREL_LICENSE_TEXT " ${license_text}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright
    @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog
    @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
    COMMENT "Compressing the changelog")
  add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
    ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME sondrel)
set(CPACK_PACKAGE_VENDOR "The Sondrel authors")
set(CPACK_PACKAGE_CONTACT "The Sondrel authors <authors@sondrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert the XA audio files of Driver Parallel Lines to WAV")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages CACHE PATH
  "Where CPack puts the packages")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text under it.
  set(CPACK_PACKAGE_DESCRIPTION
    "The game Driver Parallel Lines keeps its music and speech in .XA files.
xa2wav converts every track of them into a 16-bit stereo WAV file beside
the input, and wav2xa makes XA files from WAV files, for modders.")
endif()
include(CPack)
