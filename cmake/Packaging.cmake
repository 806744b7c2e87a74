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
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
