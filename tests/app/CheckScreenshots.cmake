# Runs the screenshots command into a fresh folder and checks that each picture is there.
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${PROGRAM} ${FOLDER} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vellora-sync-screenshots exited with ${status}")
endif()
foreach(picture main-empty main-checked main-synchronizing main-synchronized main-synchronized-dark main-unreadable-file main-failed main-sync-failed
                main-sync-failed-dark popover-destination
                popover-destination-chosen popover-destination-chosen-dark dialog-start-synchronization sheet-progress
                sheet-progress-dark sheet-preview sheet-preview-dark
                sheet-remote-location sheet-licenses sheet-recover-deleted-files sheet-recover-deleted-files-dark
                dialog-restore-files dialog-start-synchronization-damaged-source
                dialog-start-synchronization-damaged-source-dark dialog-verify-contents sheet-contents-verified
                sheet-contents-verified-dark main-contents-verified sheet-damaged-source-kept
                sheet-damaged-source-kept-dark dialog-restore-from-destination main-damaged-source-kept
                sheet-help sheet-help-dark sheet-keyboard-shortcuts sheet-keyboard-shortcuts-dark sheet-about
                sheet-about-dark menu-main menu-main-dark sheet-sync-failed sheet-sync-failed-dark
                sheet-sync-failed-details sheet-sync-failed-details-dark sheet-destination-settings
                sheet-destination-settings-dark)
  file(SIZE ${FOLDER}/${picture}.png size)
  if(size LESS 2000)
    message(FATAL_ERROR "${picture}.png is missing or empty")
  endif()
endforeach()
