# Run by cpack on the Debian packages it made (CPACK_POST_BUILD_SCRIPTS; see
# cmake/Packaging.cmake), for what CPack does not do itself:
# - tabulate: the field Built-Using, naming the C library source the statically linked program
#   carries;
# - tabulate-dbgsym: its md5sums with the files' paths in the package (CPack writes the paths of
#   its staging folder), the symbols' file not executable, and its documents those of tabulate,
#   whose exact version it depends on (usr/share/doc/tabulate-dbgsym a link to tabulate).
# Each package is unpacked and packed again by dpkg-deb, owned by root as before.
function(dpkg_deb)
  execute_process(COMMAND dpkg-deb ${ARGN} OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb ${ARGN} failed")
  endif()
endfunction()

function(add_built_using tree)
  if(NOT CPACK_TABULATE_BUILT_USING)
    return()
  endif()
  file(READ ${tree}/DEBIAN/control control)
  string(REPLACE "\nDescription:" "\nBuilt-Using: ${CPACK_TABULATE_BUILT_USING}\nDescription:"
         control "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
endfunction()

function(finish_symbols tree)
  file(GLOB_RECURSE symbols RELATIVE ${tree} ${tree}/usr/lib/debug/*)
  set(md5sums "")
  foreach(file IN LISTS symbols)
    file(CHMOD ${tree}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${tree}/${file} sum)
    string(APPEND md5sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")
  file(MAKE_DIRECTORY ${tree}/usr/share/doc)
  file(CREATE_LINK tabulate ${tree}/usr/share/doc/tabulate-dbgsym SYMBOLIC)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/_tabulate_repack)
  file(REMOVE_RECURSE ${tree})
  dpkg_deb(-R ${package} ${tree})
  if(package MATCHES "\\.ddeb$")
    finish_symbols(${tree})
  else()
    add_built_using(${tree})
  endif()
  dpkg_deb(--root-owner-group -b ${tree} ${package})
  file(REMOVE_RECURSE ${tree})
endforeach()
