# What `cmake --install` puts where, and the Debian package CPack builds from it.
include(GNUInstallDirs)
set(TALLYQUILL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/talquil)

# Manuals and the change log go in gzipped, as Debian keeps them; -n keeps the bytes the same
# from build to build.
set(compressed)
foreach(source docs/talquil.1 docs/talquil-sample-users.1 docs/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND compressed ${output})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed})

install(TARGETS talquil talquil_sample RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/talquil.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/talquil-sample-users.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/copyright DESTINATION ${TALLYQUILL_DOCDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${TALLYQUILL_DOCDIR})
# The lintian override file goes into the Debian package alone, put there as CPack stages it.
set(CPACK_TALLYQUILL_LINTIAN_OVERRIDES ${CMAKE_CURRENT_SOURCE_DIR}/docs/lintian-overrides)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebOnly.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talquil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME talquil)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build is packaged for the machine it is built for, in Debian's name for it.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TALLYQUILL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grant file points to the flagged users of a bulletin board")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "talquil walks a bulletin-board system's user file (user.lst, fixed 2389-byte\n\
records) and sets the file-point balance of every user whose chosen letter flag\n\
is set, rewriting those records in place and showing each one on a colour text\n\
screen. A configuration mode writes its settings file, tallyq.cfg.")
# The shared libraries the programs need, if any: none when they are linked statically.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
