# Run by cpack between filling its staging directory and making the package
# (CPACK_PRE_BUILD_SCRIPTS). It gives every directory the permissions it is installed with
# whatever the umask (CPack archives what it finds there; install() gives the files theirs),
# takes the .comment and .note sections out of the ELF programs as Debian's dh_strip does, and
# refuses to make a .deb without dpkg-shlibdeps, which gives the package its Depends. The time
# stamps need nothing here: CPack writes SOURCE_DATE_EPOCH's into the .deb, and
# finish_package.cmake into the archives it writes anew.
if(CPACK_ORDPLAN_FLAVOUR STREQUAL "deb")
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is needed for the .deb's Depends (apt-get install dpkg-dev)")
  endif()
endif()

file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")  # an ELF program
    execute_process(COMMAND ${CPACK_ORDPLAN_OBJCOPY} --remove-section=.comment
                            --remove-section=.note "${path}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "objcopy failed on ${path}")
    endif()
  endif()
endforeach()
