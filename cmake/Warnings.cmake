# Compiler warnings shared by every target; MIRABUS_WERROR turns them into errors (CI).
option(MIRABUS_WERROR "Treat warnings as errors" OFF)

# g++ 12 at -O3 reports overlapping copies inside std::string's own inlined appends (a compiler
# fault, mended in 13); the other builds keep the warning.
set(MIRABUS_GCC12_O3 "$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<CONFIG:Release>>")

function(mirabus_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${MIRABUS_WERROR}>:-Werror>
                                           $<${MIRABUS_GCC12_O3}:-Wno-restrict>)
endfunction()
