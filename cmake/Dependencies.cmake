# zlib and minizip. Natively Debian's packages; for Windows, zlib from libz-mingw-w64-dev and
# minizip compiled from the zlib source package that scripts/bootstrap unpacks under build/.
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig)
# SHA-256 of game files: natively from nettle (Debian's nettle-dev); Windows has its own (CNG).
if(NOT WIN32)
  pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
endif()

# The fuzz build compiles minizip from source too, so that its code is instrumented.
if(WIN32 OR OSP_FUZZ)
  set(OSP_ZLIB_SOURCE "${CMAKE_SOURCE_DIR}/build/deps/zlib-src" CACHE PATH "Unpacked zlib source package")
  set(_mz "${OSP_ZLIB_SOURCE}/contrib/minizip")
  if(NOT EXISTS "${_mz}/zip.c")
    message(FATAL_ERROR "minizip source not found in ${_mz}; run scripts/bootstrap first")
  endif()
  add_library(minizip STATIC "${_mz}/ioapi.c" "${_mz}/unzip.c" "${_mz}/zip.c")
  target_include_directories(minizip SYSTEM PUBLIC "${_mz}")
  target_compile_options(minizip PRIVATE -w)
  target_link_libraries(minizip PUBLIC ZLIB::ZLIB)
else()
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  add_library(minizip INTERFACE)
  target_link_libraries(minizip INTERFACE PkgConfig::MINIZIP ZLIB::ZLIB)
endif()

# libdeflate: whole-buffer deflate, inflate and checksums, several times as fast as zlib's.
# Natively Debian's libdeflate-dev; for Windows compiled from Debian's libdeflate source
# package, which scripts/bootstrap unpacks under build/ beside zlib's.
if(WIN32)
  set(OSP_LIBDEFLATE_SOURCE "${CMAKE_SOURCE_DIR}/build/deps/libdeflate-src" CACHE PATH "Unpacked libdeflate source package")
  if(NOT EXISTS "${OSP_LIBDEFLATE_SOURCE}/libdeflate.h")
    message(FATAL_ERROR "libdeflate source not found in ${OSP_LIBDEFLATE_SOURCE}; run scripts/bootstrap first")
  endif()
  file(GLOB _ld_sources "${OSP_LIBDEFLATE_SOURCE}/lib/*.c" "${OSP_LIBDEFLATE_SOURCE}/lib/x86/*.c")
  add_library(libdeflate STATIC ${_ld_sources})
  target_include_directories(libdeflate SYSTEM PUBLIC "${OSP_LIBDEFLATE_SOURCE}")
  target_compile_options(libdeflate PRIVATE -w -O2)
else()
  pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
  add_library(libdeflate INTERFACE)
  target_link_libraries(libdeflate INTERFACE PkgConfig::LIBDEFLATE)
endif()

if(OSP_TESTS AND NOT CMAKE_CROSSCOMPILING)
  # GoogleTest as Debian's libgtest-dev builds it for the host.
  find_package(GTest REQUIRED)
elseif(OSP_TESTS)
  # For Windows, GoogleTest from Debian's source package, with no more optimisation than the
  # tests need.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)  # no test uses it; it would only cost build time
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE -w -O1)
  target_compile_options(gtest_main PRIVATE -w -O1)
endif()
