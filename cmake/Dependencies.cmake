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

# Decoders of the other ZIP methods: libbzip2 (BZip2), liblzma (LZMA, XZ), libzstd (Zstandard).
# Natively Debian's -dev packages; for Windows compiled from Debian's source packages, which
# scripts/bootstrap unpacks under build/: only what decoding needs.
if(WIN32)
  set(OSP_DEPS "${CMAKE_SOURCE_DIR}/build/deps")
  foreach(_dep bzip2-src/bzlib.h xz-src/src/liblzma/api/lzma.h zstd-src/lib/zstd.h)
    if(NOT EXISTS "${OSP_DEPS}/${_dep}")
      message(FATAL_ERROR "${OSP_DEPS}/${_dep} not found; run scripts/bootstrap first")
    endif()
  endforeach()

  set(_bz "${OSP_DEPS}/bzip2-src")
  # bzlib.c calls the compressor too, so it comes along.
  add_library(bzip2 STATIC "${_bz}/bzlib.c" "${_bz}/decompress.c" "${_bz}/compress.c" "${_bz}/blocksort.c"
                           "${_bz}/huffman.c" "${_bz}/crctable.c" "${_bz}/randtable.c")
  target_include_directories(bzip2 SYSTEM PUBLIC "${_bz}")
  target_compile_options(bzip2 PRIVATE -w -O2)

  set(_xz "${OSP_DEPS}/xz-src/src/liblzma")
  set(_xz_sources)
  foreach(_f common/common.c common/alone_decoder.c common/stream_decoder.c common/block_decoder.c
             common/block_header_decoder.c common/block_util.c common/filter_common.c
             common/filter_decoder.c common/filter_flags_decoder.c common/index_hash.c
             common/stream_flags_common.c common/stream_flags_decoder.c common/vli_decoder.c
             common/vli_size.c check/check.c check/crc32_fast.c check/crc32_table.c
             check/crc64_fast.c check/crc64_table.c check/sha256.c lz/lz_decoder.c
             lzma/lzma_decoder.c lzma/lzma2_decoder.c delta/delta_common.c delta/delta_decoder.c
             simple/simple_coder.c simple/simple_decoder.c simple/x86.c simple/arm.c simple/arm64.c
             simple/armthumb.c simple/ia64.c simple/powerpc.c simple/sparc.c)
    list(APPEND _xz_sources "${_xz}/${_f}")
  endforeach()
  add_library(lzma STATIC ${_xz_sources})
  target_include_directories(lzma SYSTEM PUBLIC "${_xz}/api")
  target_include_directories(lzma PRIVATE "${_xz}/common" "${_xz}/check" "${_xz}/lz" "${_xz}/rangecoder"
                                          "${_xz}/lzma" "${_xz}/delta" "${_xz}/simple" "${OSP_DEPS}/xz-src/src/common")
  target_compile_definitions(lzma PUBLIC LZMA_API_STATIC)
  target_compile_definitions(lzma PRIVATE HAVE_STDBOOL_H HAVE__BOOL HAVE_STDINT_H HAVE_INTTYPES_H
    HAVE_CHECK_CRC32 HAVE_CHECK_CRC64 HAVE_CHECK_SHA256 HAVE_DECODERS HAVE_DECODER_LZMA1 HAVE_DECODER_LZMA2
    HAVE_DECODER_DELTA HAVE_DECODER_X86 HAVE_DECODER_ARM HAVE_DECODER_ARM64 HAVE_DECODER_ARMTHUMB
    HAVE_DECODER_IA64 HAVE_DECODER_POWERPC HAVE_DECODER_SPARC HAVE_VISIBILITY=0 SIZEOF_SIZE_T=8
    TUKLIB_SYMBOL_PREFIX=lzma_)
  target_compile_options(lzma PRIVATE -w -O2)

  set(_zs "${OSP_DEPS}/zstd-src/lib")
  add_library(zstd STATIC "${_zs}/common/entropy_common.c" "${_zs}/common/error_private.c"
                          "${_zs}/common/fse_decompress.c" "${_zs}/common/xxhash.c" "${_zs}/common/zstd_common.c"
                          "${_zs}/decompress/huf_decompress.c" "${_zs}/decompress/zstd_ddict.c"
                          "${_zs}/decompress/zstd_decompress.c" "${_zs}/decompress/zstd_decompress_block.c")
  target_include_directories(zstd SYSTEM PUBLIC "${_zs}")
  # The assembler loop of the Huffman decoder is written for ELF and System V calls.
  target_compile_definitions(zstd PRIVATE ZSTD_DISABLE_ASM)
  target_compile_options(zstd PRIVATE -w -O2)
  add_library(osp_decoders INTERFACE)
  target_link_libraries(osp_decoders INTERFACE bzip2 lzma zstd)
else()
  find_package(BZip2 REQUIRED)
  find_package(LibLZMA REQUIRED)
  pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
  add_library(osp_decoders INTERFACE)
  target_link_libraries(osp_decoders INTERFACE BZip2::BZip2 LibLZMA::LibLZMA PkgConfig::ZSTD)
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
