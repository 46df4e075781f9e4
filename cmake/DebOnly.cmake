# Run by CPack once it has staged what the Debian package holds, before it makes the package:
# what only the package holds, and a plain `cmake --install` does not. The programs are linked
# statically on purpose, so that one file can be copied to a board: the package says so to
# lintian.
set(share ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share)
file(MAKE_DIRECTORY ${share}/lintian/overrides)
file(COPY_FILE ${CPACK_TALLYQUILL_LINTIAN_OVERRIDES} ${share}/lintian/overrides/talquil)
# As Debian wants them, whatever the umask of the one who builds.
file(CHMOD ${share}/lintian ${share}/lintian/overrides PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${share}/lintian/overrides/talquil PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     WORLD_READ)
