# What `cmake --install` puts where, and the packages CPack makes from it:
# a Debian package on Linux, a zip on Windows. One version, the project's.
#
# Components keep the two Linux layouts apart: `cmake --install` installs
# the default ones (a plain man page and LICENSE); the Debian package takes
# "deb" instead (the man page and changelog gzipped, Debian's copyright file).
# Each package is made of its listed components only, all in one package,
# so install rules of anything else in the build stay out of it.

include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(ROMLIST_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  # Everything at the top of the zip (or the prefix); the text files with
  # CR LF line ends, converted whenever their sources change.
  set(_crlf_files)
  foreach(_pair "README.md;README.txt" "LICENSE;LICENSE.txt")
    list(GET _pair 0 _source)
    list(GET _pair 1 _target)
    add_custom_command(
      OUTPUT ${PROJECT_BINARY_DIR}/packaging/${_target}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${_source}
              -DOUTPUT=${PROJECT_BINARY_DIR}/packaging/${_target}
              -P ${PROJECT_SOURCE_DIR}/cmake/ToCrLf.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${_source} ${PROJECT_SOURCE_DIR}/cmake/ToCrLf.cmake
      VERBATIM)
    list(APPEND _crlf_files ${PROJECT_BINARY_DIR}/packaging/${_target})
  endforeach()
  add_custom_target(romlist_package_files ALL DEPENDS ${_crlf_files})

  install(TARGETS romlist RUNTIME DESTINATION . COMPONENT romlist)
  install(FILES ${_crlf_files} ${ROMLIST_PACKAGING_DIR}/romlist.cfg
          DESTINATION . COMPONENT romlist)

  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
  endif()
  set(CPACK_COMPONENTS_ALL romlist)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
else()
  set(_docdir ${CMAKE_INSTALL_DOCDIR})
  set(_man1dir ${CMAKE_INSTALL_MANDIR}/man1)

  # The man page carries the project's version.
  configure_file(${PROJECT_SOURCE_DIR}/man/romlist.1.in ${PROJECT_BINARY_DIR}/man/romlist.1 @ONLY)

  # Debian wants these gzipped without a name or time stamp (gzip -9n).
  find_program(ROMLIST_GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/man/romlist.1.gz
    COMMAND ${ROMLIST_GZIP} -9nkf ${PROJECT_BINARY_DIR}/man/romlist.1
    DEPENDS ${PROJECT_BINARY_DIR}/man/romlist.1
    VERBATIM)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${ROMLIST_PACKAGING_DIR}/debian/changelog
            ${PROJECT_BINARY_DIR}/packaging/changelog
    COMMAND ${ROMLIST_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${ROMLIST_PACKAGING_DIR}/debian/changelog
    VERBATIM)
  add_custom_target(romlist_package_files ALL DEPENDS
    ${PROJECT_BINARY_DIR}/man/romlist.1.gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

  install(TARGETS romlist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT romlist)
  # A stripped install (CPack's, `cmake --install --strip`) also drops the
  # compilers' version notes (.comment), as Debian's own strip does.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/romlist\"
          COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT romlist)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${ROMLIST_PACKAGING_DIR}/romlist.cfg
          DESTINATION ${_docdir} COMPONENT romlist)
  # systemd units a site copies to run it on a timer or when FAREA.DAT changes.
  install(FILES ${ROMLIST_PACKAGING_DIR}/systemd/romlist@.service
                ${ROMLIST_PACKAGING_DIR}/systemd/romlist@.timer
                ${ROMLIST_PACKAGING_DIR}/systemd/romlist@.path
          DESTINATION ${_docdir}/examples COMPONENT romlist)

  install(FILES ${PROJECT_BINARY_DIR}/man/romlist.1 DESTINATION ${_man1dir} COMPONENT plain)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${_docdir} COMPONENT plain)

  install(FILES ${PROJECT_BINARY_DIR}/man/romlist.1.gz
          DESTINATION ${_man1dir} COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES ${ROMLIST_PACKAGING_DIR}/debian/copyright
                ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${_docdir} COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES ${ROMLIST_PACKAGING_DIR}/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${PROJECT_NAME}
          COMPONENT deb EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR DEB)
  set(CPACK_COMPONENTS_ALL romlist deb)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the romlist authors")
set(CPACK_PACKAGE_CONTACT "romlist authors <romlist@romlist.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write the CD lists of a file-area site")
set(CPACK_PACKAGE_DESCRIPTION
"romlist reads the file-area database FAREA.DAT of a site, one 4096-byte
record per file area, and writes for every offline CD from 1 to the site's
CD count the list cd<N>.lst of the records on that CD, one record number per
line with CR LF line ends. Lists of earlier runs are deleted first, and a
list that would be empty is not left behind.

It reads the same files and writes the same bytes as the DOS program it
replaces. DOS names from its configuration file romlist.cfg, drive letters
included, are mapped to host directories, so a DOS-style site can be served
from Linux, by hand, from cron or by the systemd units among its examples.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
