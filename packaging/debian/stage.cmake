# Run by cpack on the files installed for the Debian package, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS; see cmake/Packaging.cmake): what Debian's own tools would do.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/${CPACK_TABULATE_DOC_DIR})
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

function(compress file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

# The licence's text is in the copyright file, which Debian looks for: not a second time.
file(REMOVE ${doc}/LICENSE)
file(COPY ${CPACK_TABULATE_PACKAGING_DIR}/copyright DESTINATION ${doc} FILE_PERMISSIONS ${readable})
file(COPY ${CPACK_TABULATE_PACKAGING_DIR}/changelog DESTINATION ${doc} FILE_PERMISSIONS ${readable})
compress(${doc}/changelog)
compress(${root}/${CPACK_TABULATE_MAN_DIR}/man1/tabulate.1)

# The static link is deliberate: the override says why, for lintian.
if(CPACK_TABULATE_STATIC)
  file(COPY ${CPACK_TABULATE_PACKAGING_DIR}/lintian-overrides/tabulate
       DESTINATION ${root}/share/lintian/overrides FILE_PERMISSIONS ${readable})
endif()

# The compilers' notes (.comment, .note) are of no use to the program; the build ID (.note.gnu.*)
# stays, for the debugging symbols. cpack then moves those to the symbols' package and strips.
execute_process(
  COMMAND ${CPACK_OBJCOPY_EXECUTABLE} --remove-section=.comment --remove-section=.note
    ${root}/bin/tabulate
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_OBJCOPY_EXECUTABLE} on ${root}/bin/tabulate failed")
endif()
