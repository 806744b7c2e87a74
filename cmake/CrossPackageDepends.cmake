# Read by cpack for a build for another processor (cmake/Packaging.cmake): the Debian package's
# dependencies, from dpkg-shlibdeps run on the program with the target's library folders of the
# cross compiler's sysroot (CPACK_TABULATE_LIBRARY_DIRS).
#
# The sysroot's libraries belong to this machine's cross packages (libc6-arm64-cross), whose
# shlibs name the target's own packages with the target's architecture, as seen from here:
# "libc6:arm64 (>= 2.36)". In a package of that architecture the plain name means that package,
# so the qualifier is dropped: "libc6 (>= 2.36)", as a build on the target itself gives.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(tabulate_shlibdeps_dir ${CPACK_PACKAGE_DIRECTORY}/_tabulate_shlibdeps)
file(MAKE_DIRECTORY ${tabulate_shlibdeps_dir}/debian)
file(WRITE ${tabulate_shlibdeps_dir}/debian/control "")  # dpkg-shlibdeps looks for it
set(tabulate_library_options)
foreach(dir IN LISTS CPACK_TABULATE_LIBRARY_DIRS)
  list(APPEND tabulate_library_options -l${dir})
endforeach()
execute_process(
  COMMAND dpkg-shlibdeps ${tabulate_library_options} -O ${CPACK_TABULATE_PROGRAM}
  WORKING_DIRECTORY ${tabulate_shlibdeps_dir}
  OUTPUT_VARIABLE tabulate_shlibdeps OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE tabulate_shlibdeps_error
  RESULT_VARIABLE tabulate_shlibdeps_status)
file(REMOVE_RECURSE ${tabulate_shlibdeps_dir})
if(NOT tabulate_shlibdeps_status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps on ${CPACK_TABULATE_PROGRAM}: ${tabulate_shlibdeps_error}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" tabulate_depends "${tabulate_shlibdeps}")
string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" CPACK_DEBIAN_PACKAGE_DEPENDS
       "${tabulate_depends}")
