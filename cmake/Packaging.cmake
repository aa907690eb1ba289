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
  # The version resource Windows shows in the file's properties (product,
  # version, description, licence), compiled by the resource compiler of the
  # toolchain and linked into the program; the image version is the
  # project's too.
  configure_file(${ROMLIST_PACKAGING_DIR}/windows/romlist.rc.in ${PROJECT_BINARY_DIR}/packaging/romlist.rc @ONLY)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/romlist_rc.o
    COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${PROJECT_BINARY_DIR}/packaging/romlist.rc
            -o ${PROJECT_BINARY_DIR}/packaging/romlist_rc.o
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/romlist.rc
    VERBATIM)
  set_source_files_properties(${PROJECT_BINARY_DIR}/packaging/romlist_rc.o
                              PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(romlist PRIVATE ${PROJECT_BINARY_DIR}/packaging/romlist_rc.o)
  # Last on the link line, after the image version 0.0 CMake gives it.
  target_link_libraries(romlist PRIVATE
    -Wl,--major-image-version,${PROJECT_VERSION_MAJOR},--minor-image-version,${PROJECT_VERSION_MINOR})

  # Everything at the top of the zip (or the prefix); the text files with
  # CR LF line ends, converted whenever their sources change. README.txt is
  # the Windows user's guide; README.md the full README.
  set(_crlf_files)
  foreach(_pair "packaging/windows/README.txt;README.txt" "README.md;README.md" "LICENSE;LICENSE.txt"
                "packaging/THIRD-PARTY-NOTICES;THIRD-PARTY-NOTICES.txt"
                "packaging/romlist.cfg;romlist.cfg.example")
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
  # The example configuration is named so that no run ever reads it.
  install(FILES ${_crlf_files} DESTINATION . COMPONENT romlist)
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
  # The systemd template units, in the unit directory of the prefix
  # (/usr/lib/systemd/system for the package), where upgrades reach them;
  # a site enables its instance. The service starts the program of the
  # prefix it is installed to, known only at install time (CPack installs
  # to /usr, `cmake --install --prefix P` to P).
  set(_unit_dir lib/systemd/system)
  install(CODE "
    set(ROMLIST_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    configure_file(\"${ROMLIST_PACKAGING_DIR}/systemd/romlist@.service.in\"
                   \"${PROJECT_BINARY_DIR}/packaging/units/romlist@.service\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${_unit_dir}\" TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         FILES \"${PROJECT_BINARY_DIR}/packaging/units/romlist@.service\"
               \"${ROMLIST_PACKAGING_DIR}/systemd/romlist@.timer\"
               \"${ROMLIST_PACKAGING_DIR}/systemd/romlist@.path\")" COMPONENT romlist)

  install(FILES ${PROJECT_BINARY_DIR}/man/romlist.1 DESTINATION ${_man1dir} COMPONENT plain)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${ROMLIST_PACKAGING_DIR}/THIRD-PARTY-NOTICES
          DESTINATION ${_docdir} COMPONENT plain)

  # The program linked fully static, for the Linux tarballs that run on any
  # Linux of their architecture (tarball: the files of one, flat). The link
  # warns of every C library call that would need the shared library at
  # run time (name services, iconv, dlopen), and the release fails on a
  # warning.
  option(ROMLIST_STATIC_PROGRAM "Also link the program fully static, for the Linux tarballs" OFF)
  if(ROMLIST_STATIC_PROGRAM AND NOT ROMLIST_SANITIZE)
    add_executable(romlist_static src/main.cpp)
    get_target_property(_romlist_ipo romlist INTERPROCEDURAL_OPTIMIZATION)
    get_target_property(_romlist_pic romlist POSITION_INDEPENDENT_CODE)
    if(_romlist_pic)
      set(_static_link -static-pie)
    else()
      set(_static_link -static)
    endif()
    set_target_properties(romlist_static PROPERTIES OUTPUT_NAME romlist
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/static)
    if(_romlist_ipo)
      set_target_properties(romlist_static PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
    endif()
    # Last on the link line, after the -pie that CMake gives a PIE program.
    target_link_libraries(romlist_static PRIVATE romlist_core ${_static_link})
    install(TARGETS romlist_static RUNTIME DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/romlist\" COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT tarball EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_BINARY_DIR}/man/romlist.1 ${PROJECT_SOURCE_DIR}/README.md
                  ${PROJECT_SOURCE_DIR}/LICENSE ${ROMLIST_PACKAGING_DIR}/THIRD-PARTY-NOTICES
            DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)
  endif()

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
from Linux, by hand, from cron or by its systemd units.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
