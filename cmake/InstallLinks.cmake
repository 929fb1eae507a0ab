# Run at install time: links the rsync into the application's private folder and the programs
# into bin/. A link between the package's own files stays relative, as Debian's policy asks, so
# the tree works wherever it is unpacked; the rsync belongs to another package and is linked by
# its absolute path for the same reason.

function(vellora_install_link target name)
  cmake_path(GET name PARENT_PATH folder)
  if(ARGN STREQUAL "WITHIN_PACKAGE")
    file(RELATIVE_PATH target "${folder}" "${target}")
  endif()
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${folder}")
  file(CREATE_LINK "${target}" "$ENV{DESTDIR}${name}" SYMBOLIC)
endfunction()

set(private "${CMAKE_INSTALL_PREFIX}/${VELLORA_PRIVATE_FOLDER}")
vellora_install_link("${VELLORA_SYSTEM_RSYNC}" "${private}/rsync")
foreach(program vellora-sync vellora-sync-cli)
  vellora_install_link("${private}/${program}" "${CMAKE_INSTALL_PREFIX}/${VELLORA_BIN_FOLDER}/${program}"
    WITHIN_PACKAGE)
endforeach()
