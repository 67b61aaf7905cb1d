# The C libraries outside Qt: libsodium (password hashes, receipt signatures), libxlsxwriter (Excel
# export), libzip (the Word export's container), libqrencode (QR codes of printed receipts) and
# SQLite's C API (the benchmark's references).
#
# On Debian pkg-config finds them. Where there is no pkg-config (Windows with vcpkg, or a configure
# with -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON) each is found through its own CMake package or
# by its header and library file (find_path/find_library); CMAKE_PREFIX_PATH or the vcpkg
# toolchain tell where to look. Either way the build links the same targets, named as
# pkg-config's IMPORTED_TARGET names them:
# PkgConfig::SODIUM, PkgConfig::XLSXWRITER, PkgConfig::LIBZIP, PkgConfig::QRENCODE, PkgConfig::SQLITE3.

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND AND NOT CMAKE_DISABLE_FIND_PACKAGE_PkgConfig)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
  set(QINGHE_LIBRARIES_FOUND_BY "pkg-config")
  return()
endif()

# PkgConfig::<name> stands for the target of a library's own CMake package.
function(qinghe_library_from_package name package_target)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  target_link_libraries(PkgConfig::${name} INTERFACE ${package_target})
  message(STATUS "${name}: CMake package target ${package_target}")
endfunction()

# PkgConfig::<name> made from a header and a library file found on the search paths.
function(qinghe_library_from_files name header)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "NAMES;DEFINES")
  find_path(${name}_INCLUDE_DIR ${header} REQUIRED)
  find_library(${name}_LIBRARY NAMES ${arg_NAMES} REQUIRED)
  add_library(PkgConfig::${name} UNKNOWN IMPORTED)
  set_target_properties(PkgConfig::${name} PROPERTIES
    IMPORTED_LOCATION "${${name}_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${${name}_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}")
  message(STATUS "${name}: ${${name}_LIBRARY} (headers in ${${name}_INCLUDE_DIR})")
endfunction()

# libsodium: vcpkg's port ships the CMake package unofficial-sodium.
find_package(unofficial-sodium CONFIG QUIET)
if(TARGET unofficial-sodium::sodium)
  qinghe_library_from_package(SODIUM unofficial-sodium::sodium)
else()
  qinghe_library_from_files(SODIUM sodium.h NAMES sodium libsodium)
endif()

# libxlsxwriter ships no CMake package of its own.
qinghe_library_from_files(XLSXWRITER xlsxwriter.h NAMES xlsxwriter libxlsxwriter)

# libzip: header and library first, because Debian's CMake package of libzip fails to load
# without the command-line tools of libzip-tools; else its CMake package (vcpkg).
find_path(LIBZIP_INCLUDE_DIR zip.h)
find_library(LIBZIP_LIBRARY NAMES zip libzip)
if(LIBZIP_INCLUDE_DIR AND LIBZIP_LIBRARY)
  qinghe_library_from_files(LIBZIP zip.h NAMES zip libzip)
else()
  find_package(libzip CONFIG REQUIRED)
  qinghe_library_from_package(LIBZIP libzip::zip)
endif()

# libqrencode ships no CMake package of its own (vcpkg: port libqrencode).
qinghe_library_from_files(QRENCODE qrencode.h NAMES qrencode libqrencode)

# SQLite: CMake's own FindSQLite3.
find_package(SQLite3 REQUIRED)
qinghe_library_from_package(SQLITE3 SQLite::SQLite3)

set(QINGHE_LIBRARIES_FOUND_BY "CMake packages and find_library")
