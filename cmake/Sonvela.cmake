# Shared build rules: warnings, a library per area, a test binary per test folder.

option(SV_BUILD_BENCH "Build the benchmarks in bench/" OFF)
option(SV_WERROR "Treat warnings as errors" OFF)

function(sv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(SV_UNITY_BUILD)
    # In a batch, a file-local type used by a type of another file looks like a header's doing to
    # GCC; each file still stands alone, so the warning says nothing here.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(SV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# sv_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [INCLUDE dir])
# The include root of a library is the area folder itself, so headers are included as
# "Value.h" from inside and as <foundation/Value.h>-style paths are avoided: every area adds its
# own folder to the public include path.
function(sv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(ARG_INCLUDE)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  sv_warnings(${name})
endfunction()

# sv_test(name [GUI] SOURCES ... LIBS ...): one GoogleTest binary; tests are listed when ctest runs
# (not at build time), each test with the offscreen platform and its own SONVELA_HOME.
# GUI: the test's main makes a QApplication on the offscreen platform (else a QCoreApplication).
function(sv_test name)
  cmake_parse_arguments(ARG "GUI;RUN_SERIAL" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    set(sv_main sv_testmain_gui)
  else()
    set(sv_main sv_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${sv_main} sv_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  # ctest starts a test binary once per test, a thousand times a run. Linked position-dependent,
  # the loader has no image relocations to apply (a sanitized binary has over a million, from
  # the checks' static data), which takes a third off each start. Test binaries only: the app
  # and the tools keep their address-space randomisation.
  target_link_options(${name} PRIVATE -no-pie)
  sv_warnings(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # RESOURCE_LOCK: the binary's tests never run side by side (they share something, like a
  # sound server that would glitch under two takes at once).
  set(sv_lock)
  if(ARG_RESOURCE_LOCK)
    set(sv_lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  # RUN_SERIAL: the binary's tests run with nothing else beside them (a real-time measurement
  # that a machine with every core busy would turn into dropped and padded frames).
  if(ARG_RUN_SERIAL)
    list(APPEND sv_lock RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ${sv_lock})
  # The tree's folders are compiled into the test support library: a list-valued ENVIRONMENT is
  # split at its semicolons on the way through test discovery, so only one variable would arrive.
endfunction()
