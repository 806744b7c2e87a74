# Installing and packaging the program: `cmake --install <build> --prefix <dir>` puts the program
# in bin/ and the README and licence in share/doc/tabulate/; `cpack` in a build folder makes a
# Debian package there, and from a Windows build a .zip with tabulate.exe beside its README.
if(WIN32)
  set(tabulate_doc_destination .)
else()
  set(tabulate_doc_destination ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${tabulate_doc_destination})

set(CPACK_PACKAGE_NAME tabulate)
set(CPACK_PACKAGE_VENDOR "The tabulate authors")
set(CPACK_PACKAGE_CONTACT "The tabulate authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The package's dependencies are those of the program as linked: none for the statically
  # linked program, the C library for a build that loads it.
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
endif()
include(CPack)
