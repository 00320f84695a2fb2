# mirabus_add_fuzzer(<name> SOURCES <srcs...> LIBS <libs...> CORPUS <folder> [RUNS n])
# libFuzzer targets exist only in the clang AddressSanitizer build; each also runs as a CTest
# test (label "fuzz") over a fixed number of inputs, seeded from CORPUS. Every library a fuzzer
# links, directly or through others, is built with the fuzzer's coverage instrumentation, so
# the fuzzer sees the paths it takes inside them; the test fuzz_coverage_instrumented checks it.
function(mirabus_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT (MIRABUS_SANITIZER STREQUAL "address" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    return()
  endif()
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            sh -c "rm -rf '${work}' && mkdir -p '${work}' && cp -r '${F_CORPUS}'/. '${work}'/ && exec '$<TARGET_FILE:${name}>' -runs=${F_RUNS} -max_len=65536 -timeout=10 '${work}'")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 900)

  # The libraries are known only once every folder has been read: instrument them at the end.
  set_property(GLOBAL APPEND PROPERTY MIRABUS_FUZZERS ${name})
  get_property(deferred GLOBAL PROPERTY MIRABUS_FUZZ_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY MIRABUS_FUZZ_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _mirabus_instrument_fuzzed_libraries)
  endif()
endfunction()

# The project's own libraries that the fuzzers link, through every link dependency.
function(_mirabus_fuzzed_libraries out)
  get_property(fuzzers GLOBAL PROPERTY MIRABUS_FUZZERS)
  set(queue ${fuzzers})
  set(seen "")
  set(libraries "")
  while(queue)
    list(POP_FRONT queue target)
    if(target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      list(APPEND libraries ${target})
    endif()
    set(deps "")
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(more ${target} ${property})
      if(more)
        list(APPEND deps ${more})
      endif()
    endforeach()
    # A library built from another target's objects is only as instrumented as those objects.
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
        list(APPEND deps ${CMAKE_MATCH_1})
      endif()
    endforeach()
    foreach(dep IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(dep MATCHES "^\\$<" OR NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(aliased ${dep} ALIASED_TARGET)
      if(aliased)
        set(dep ${aliased})
      endif()
      get_target_property(imported ${dep} IMPORTED)
      if(NOT imported)
        list(APPEND queue ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

function(_mirabus_instrument_fuzzed_libraries)
  _mirabus_fuzzed_libraries(libraries)
  set(files "")
  foreach(library IN LISTS libraries)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "OBJECT_LIBRARY")
      list(APPEND files "${library}=$<JOIN:$<TARGET_OBJECTS:${library}>,:>")
    else()
      list(APPEND files "${library}=$<TARGET_FILE:${library}>")
    endif()
  endforeach()
  # Each library (all its object files together) must call the coverage hooks.
  add_test(NAME fuzz_coverage_instrumented
    COMMAND sh -c [[
      status=0
      for entry in "$@"; do
        name=${entry%%=*}; paths=${entry#*=}
        if ! (IFS=:; nm -A $paths 2>/dev/null) | grep -q __sanitizer_cov_; then
          echo "not instrumented for the fuzzers: $name"; status=1
        fi
      done
      exit $status]] check ${files})
  set_tests_properties(fuzz_coverage_instrumented PROPERTIES LABELS fuzz)
endfunction()
