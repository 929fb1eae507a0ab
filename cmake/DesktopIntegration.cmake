# What a Linux desktop and shell expect of an installed application: the launcher entry and
# icon, software-centre metadata, manual pages and bash completion.

set(VELLORA_SCREENSHOTS "${VELLORA_HOME_PAGE}screenshots")
set(VELLORA_METAINFO ${CMAKE_BINARY_DIR}/share/${VELLORA_APPLICATION_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/${VELLORA_APPLICATION_ID}.metainfo.xml.in ${VELLORA_METAINFO} @ONLY)

install(FILES ${PROJECT_SOURCE_DIR}/resources/${VELLORA_APPLICATION_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vellora-sync.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${VELLORA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/bash-completion/vellora-sync-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The manual pages are made from each program's own --help and --version, so they never drift
# from what the programs say. Dated by the release, not by the build, so builds are reproducible.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND date --utc --date=${VELLORA_RELEASE_DATE} +%s
  OUTPUT_VARIABLE VELLORA_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(manual_sources ${PROJECT_SOURCE_DIR}/resources/man)
set(manual_pages)
foreach(page "vellora-sync=mirror a music library with rsync, in a window"
             "vellora-sync-cli=mirror a music library with rsync, from the terminal")
  string(REPLACE "=" ";" page "${page}")
  list(GET page 0 program)
  list(GET page 1 description)
  set(manual ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${manual}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VELLORA_RELEASE_EPOCH}
            ${HELP2MAN} --no-info --name=${description} --include=${manual_sources}/${program}.h2m
            --include=${manual_sources}/common.h2m --output=${manual} $<TARGET_FILE:${program}>
    COMMAND ${GZIP} --best --no-name --force ${manual}
    DEPENDS ${program} ${manual_sources}/${program}.h2m ${manual_sources}/common.h2m
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  list(APPEND manual_pages ${manual}.gz)
endforeach()
add_custom_target(manual-pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
