# Compiler warnings shared by every target; MIRABUS_WERROR turns them into errors (CI).
option(MIRABUS_WERROR "Treat warnings as errors" OFF)

function(mirabus_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${MIRABUS_WERROR}>:-Werror>)
endfunction()
