# sv_rtmp_fuzz_target(name SOURCES ...): a libFuzzer target over RTMP layer files, built only by
# clang with -fsanitize=fuzzer (scripts/fuzz makes such a build). Shared by the RTMP fuzz folders.
include(CheckCXXSourceCompiles)
function(sv_rtmp_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
  check_cxx_source_compiles("
    #include <cstddef>
    #include <cstdint>
    extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }" SV_HAVE_LIBFUZZER_RTMP)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT SV_HAVE_LIBFUZZER_RTMP)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/sources/rtmp)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
endfunction()
