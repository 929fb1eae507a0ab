# Run at install time: links the rsync into the application's private folder and the programs
# into bin/. A link stays relative when both ends share a top-level folder, as Debian's policy asks.

function(vellora_install_link target name)
  cmake_path(GET name PARENT_PATH folder)
  string(REGEX MATCH "^/[^/]+" target_top "${target}")
  string(REGEX MATCH "^/[^/]+" name_top "${name}")
  if(target_top STREQUAL name_top)
    file(RELATIVE_PATH target "${folder}" "${target}")
  endif()
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${folder}")
  file(CREATE_LINK "${target}" "$ENV{DESTDIR}${name}" SYMBOLIC)
endfunction()

set(private "${CMAKE_INSTALL_PREFIX}/${VELLORA_PRIVATE_FOLDER}")
vellora_install_link("${VELLORA_SYSTEM_RSYNC}" "${private}/rsync")
foreach(program vellora-sync vellora-sync-cli)
  vellora_install_link("${private}/${program}" "${CMAKE_INSTALL_PREFIX}/${VELLORA_BIN_FOLDER}/${program}")
endforeach()
