# Warnings for the project's own targets; third-party headers come in as system includes.
function(vellora_target_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wconversion -Wsign-conversion
    # Designated initializers leave defaulted members out on purpose.
    -Wno-missing-field-initializers)
  if(VELLORA_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
