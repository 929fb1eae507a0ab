# The application runs the rsync that sits next to its own executable. A build links that
# name to the system's rsync so a fresh build runs as it is.
find_program(VELLORA_SYSTEM_RSYNC rsync REQUIRED)
set(VELLORA_PACKAGED_RSYNC ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/rsync)
file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
file(CREATE_LINK ${VELLORA_SYSTEM_RSYNC} ${VELLORA_PACKAGED_RSYNC} SYMBOLIC)
