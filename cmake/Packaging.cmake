# Installing and packaging the program: `cmake --install <build> --prefix <dir>` puts the program
# in bin/, its manual page in share/man/man1/ and the README and licence in share/doc/tabulate/;
# `cpack` in a build folder makes a Debian package there (with its debugging symbols in a second
# package beside it), and from a Windows build a .zip with tabulate.exe beside its README.
if(WIN32)
  set(tabulate_doc_destination .)
else()
  set(tabulate_doc_destination ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tabulate.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${tabulate_doc_destination})

set(CPACK_PACKAGE_NAME tabulate)
set(CPACK_PACKAGE_VENDOR "The tabulate authors")
set(CPACK_PACKAGE_CONTACT "The tabulate authors <tabulate@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "function table with its minimum, shown in the console's cells")
# The package's extended description, in lines of Debian's width.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "tabulate computes u(x) = e^z sin(y + x + z) - x / sqrt(z y) with y = 2.8 and"
  "z = 1 for x = 5.1, 7.6 and 10.1 in x87 extended precision, keeps the running"
  "minimum and shows its Russian report straight in the terminal's character"
  "cells, as in a console window. It then reads one line through its own line"
  "editor and ends when Enter is pressed. A trapped arithmetic fault ends it"
  "with a report of the fault's address and call chain on standard error.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  include(CPack)
  return()
endif()

# The Debian package, laid out as Debian's own tools lay one out: the copyright file in place of
# the licence, the changelog and the manual page compressed, the program stripped of what it
# does not need to run, its debugging symbols in the package tabulate-dbgsym (a .ddeb beside
# the .deb, under /usr/lib/debug/.build-id/), so that addr2line reads a packaged program's
# failure report. packaging/debian/stage.cmake finishes the staged files before cpack packs them;
# packaging/debian/repack.cmake adds what CPack does not write.
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES OFF)  # CPack splits off the debugging symbols itself, then strips
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_OBJCOPY_EXECUTABLE ${CMAKE_OBJCOPY})
set(CPACK_READELF_EXECUTABLE ${CMAKE_READELF})
set(CPACK_TABULATE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(CPACK_TABULATE_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_TABULATE_MAN_DIR ${CMAKE_INSTALL_MANDIR})
if(TABULATE_SANITIZE OR TABULATE_FUZZ)
  set(CPACK_TABULATE_STATIC OFF)
else()
  set(CPACK_TABULATE_STATIC ON)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/repack.cmake)

# The changelog's latest entry and the manual page are this version's.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog tabulate_changelog_top LIMIT_COUNT 1)
if(NOT tabulate_changelog_top MATCHES "^tabulate \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins with '${tabulate_changelog_top}', "
    "not with an entry for tabulate ${PROJECT_VERSION}.")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/tabulate.1 tabulate_man_title REGEX "^\\.TH ")
if(NOT tabulate_man_title MATCHES "\"tabulate ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/tabulate.1 has the title '${tabulate_man_title}', "
    "not one of tabulate ${PROJECT_VERSION}.")
endif()

# The statically linked program carries the C library: the package says which (Built-Using),
# from the package that holds the libc.a it was linked with: glibc's own version, or for a
# cross compiler's sysroot the glibc its package was built from.
set(CPACK_TABULATE_BUILT_USING "")
if(CPACK_TABULATE_STATIC)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libc.a
    OUTPUT_VARIABLE tabulate_libc OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REAL_PATH "${tabulate_libc}" tabulate_libc)
  execute_process(COMMAND dpkg-query -S ${tabulate_libc}
    OUTPUT_VARIABLE tabulate_libc_package OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE tabulate_status ERROR_QUIET)
  if(tabulate_status EQUAL 0)
    string(REGEX REPLACE ":.*" "" tabulate_libc_package "${tabulate_libc_package}")
    execute_process(COMMAND dpkg-query -W "-f=\${source:Package} (= \${source:Version})\\n\${Built-Using}"
      ${tabulate_libc_package}
      OUTPUT_VARIABLE tabulate_libc_source OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX MATCH "glibc \\(= [^)]+\\)" CPACK_TABULATE_BUILT_USING "${tabulate_libc_source}")
  endif()
  if(NOT CPACK_TABULATE_BUILT_USING)
    message(WARNING "No Debian package holds the C library ${tabulate_libc}: the package made "
      "by cpack will not say which C library it carries (Built-Using).")
  endif()
endif()

# The package's dependencies are those of the program as linked: none for the statically linked
# program, the C library for a build that loads it.
if(NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # A package for another processor is of the target's architecture, and the program was
  # linked against the target's libraries in the cross compiler's sysroot, where dpkg-shlibdeps
  # does not look by itself: cmake/CrossPackageDepends.cmake computes the dependencies there
  # when cpack runs.
  execute_process(COMMAND dpkg-architecture -t ${TABULATE_CROSS_TRIPLET} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "No Debian architecture for ${TABULATE_CROSS_TRIPLET} "
      "(dpkg-architecture, from dpkg-dev, names it).")
  endif()
  set(CPACK_TABULATE_PROGRAM ${PROJECT_BINARY_DIR}/tabulate)
  set(CPACK_TABULATE_LIBRARY_DIRS)
  foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
    list(APPEND CPACK_TABULATE_LIBRARY_DIRS ${root}/lib)
  endforeach()
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CrossPackageDepends.cmake)
endif()
include(CPack)
