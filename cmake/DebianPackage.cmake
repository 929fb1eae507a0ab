# The Debian package, made by CPack from an install of this build ("cpack --preset package").

set(VELLORA_MAINTAINER "Vellora Sync developers <developers@vellora.app>"
  CACHE STRING "Name and address of the package's maintainer")
set(VELLORA_DOCUMENTATION_FOLDER ${CMAKE_INSTALL_DATADIR}/doc/vellora-sync)

# Debian's policy asks every package for its copyright and its changelog, compressed without a
# timestamp so the package is reproducible.
execute_process(COMMAND date --utc --rfc-email --date=${VELLORA_RELEASE_DATE}
  OUTPUT_VARIABLE VELLORA_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(package_documents ${CMAKE_BINARY_DIR}/share/doc)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/copyright ${package_documents}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${package_documents}/changelog @ONLY)
add_custom_command(OUTPUT ${package_documents}/changelog.gz
  COMMAND ${GZIP} --best --no-name --keep --force ${package_documents}/changelog
  DEPENDS ${package_documents}/changelog
  VERBATIM)
add_custom_target(package-changelog ALL DEPENDS ${package_documents}/changelog.gz)
install(FILES ${package_documents}/copyright ${package_documents}/changelog.gz
  DESTINATION ${VELLORA_DOCUMENTATION_FOLDER})
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vellora-sync)

# Libraries linked at build time are found by dpkg-shlibdeps; the programs run and the FFmpeg
# libraries opened at run time are named here, FFmpeg's by the major versions built against.
set(libav_packages)
foreach(library libavformat libavcodec libavutil)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${library}_VERSION}")
  list(APPEND libav_packages "${library}${major}")
endforeach()
list(JOIN libav_packages ", " libav_packages)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellora-sync)
set(CPACK_PACKAGE_VENDOR "The Vellora Sync developers")
set(CPACK_PACKAGE_CONTACT "${VELLORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep a copy of a music library in step")
set(CPACK_PACKAGE_DESCRIPTION "Vellora Sync mirrors a music library folder to an external drive, a local
folder or an SSH server with rsync. It shows what a synchronization would
change before anything changes, runs it with live progress, verifies the
copy, and keeps library.json, an index of the library's MusicBrainz-identified
albums read from FLAC and MP4 tags, in step with the copy.
.
An unplugged drive, a missing library or a deletion of half the copy stops
the run or asks again before anything is lost. The window and the terminal
command vellora-sync-cli share the same settings.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELLORA_HOME_PAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "rsync (>= 3.2.6), openssh-client, expect, ${libav_packages}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
