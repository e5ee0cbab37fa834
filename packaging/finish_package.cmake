# Run by cpack once it has made the package (CPACK_POST_BUILD_SCRIPTS), before it copies it
# into the build directory: evens out what CPack takes from the machine it runs on.
#
# - The .deb: CPack gives the ar members (debian-binary, control.tar.gz, data.tar.gz) the
#   permissions of the files it creates, which follow the umask, and counts the sizes of the
#   directories on the disk it runs on into Installed-Size (4 KiB each on ext4, less on
#   tmpfs). Its files and control files are built into the .deb again by Debian's own
#   dpkg-deb, which writes the same bytes everywhere, with Installed-Size as dpkg counts it.
# - The archives: CPack adds the files in the order the file system lists them (ext4's hash
#   order, tmpfs's newest first), with the owner's user and group ids, and the zip with MS-DOS
#   times in the local time zone. They are written anew from the staging directory, sorted by
#   name, owned by 0, every time SOURCE_DATE_EPOCH's: the tarball by GNU tar and gzip -9n, the
#   zip by Info-ZIP's zip -X (no extra fields: no user ids, no time of another zone) in UTC.
set(package "${CPACK_PACKAGE_FILES}")
set(epoch "${CPACK_ORDPLAN_SOURCE_DATE_EPOCH}")

if(CPACK_ORDPLAN_FLAVOUR STREQUAL "deb")
  # Taken apart into a tree of the package's files and its control files, permissions evened
  # out (dpkg-deb unpacks them through the umask unless run by root), then built again.
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/deb-tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --extract "${package}" "${tree}" RESULT_VARIABLE extracted)
  execute_process(COMMAND dpkg-deb --control "${package}" "${tree}/DEBIAN"
                  RESULT_VARIABLE controlled)
  if(NOT extracted EQUAL 0 OR NOT controlled EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not take ${package} apart")
  endif()
  # Installed-Size as dpkg-gencontrol counts it: each file's size in KiB rounded up, and 1 for
  # each directory (CPack adds the directories' sizes on the disk it runs on).
  set(installed_size 0)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true "${tree}/*")
  foreach(path IN LISTS paths)
    if(IS_DIRECTORY "${path}")
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      if(NOT path MATCHES "/DEBIAN$")
        math(EXPR installed_size "${installed_size} + 1")
      endif()
      continue()
    endif()
    file(SIZE "${path}" bytes)
    if(NOT path MATCHES "/DEBIAN/")
      math(EXPR installed_size "${installed_size} + (${bytes} + 1023) / 1024")
    endif()
    execute_process(COMMAND test -x "${path}" RESULT_VARIABLE not_executable)
    if(not_executable EQUAL 0)
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${installed_size}\n"
         control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  file(REMOVE "${package}")
  # dpkg-deb sorts the files, makes root their owner, writes SOURCE_DATE_EPOCH's time into the
  # archives and gives the ar members the mode 0644 whatever the umask.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
            dpkg-deb --root-owner-group -Zgzip -z9 --build "${tree}" "${package}"
    OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not build ${package}")
  endif()
  return()
endif()

# The archives hold the folder CPACK_PACKAGE_FILE_NAME of the staging directory.
set(folder "${CPACK_PACKAGE_FILE_NAME}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}"
     "${CPACK_TOPLEVEL_DIRECTORY}/${folder}/*")
list(SORT files)
list(JOIN files "\n" names)
file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/archive-files" "${names}\n")
file(REMOVE "${package}")
if(CPACK_ORDPLAN_FLAVOUR STREQUAL "static")
  execute_process(
    COMMAND tar --create --file=- --format=ustar --sort=name --owner=0 --group=0
            --numeric-owner --mtime=@${epoch} --no-recursion
            "--files-from=${CPACK_TOPLEVEL_DIRECTORY}/archive-files"
    COMMAND gzip -9n
    WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}"
    OUTPUT_FILE "${package}"
    RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "GNU tar and gzip could not write ${package}: ${results}")
  endif()
elseif(CPACK_ORDPLAN_FLAVOUR STREQUAL "zip")
  find_program(ZIP zip)
  if(NOT ZIP)
    message(FATAL_ERROR "zip is needed to write the Windows zip (apt-get install zip)")
  endif()
  # zip takes each file's time: SOURCE_DATE_EPOCH's, read in UTC.
  execute_process(COMMAND touch -d @${epoch} ${files}
                  WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "touch could not set the times of the files for ${package}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -9 -q "${package}" -@
    WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}"
    INPUT_FILE "${CPACK_TOPLEVEL_DIRECTORY}/archive-files"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zip could not write ${package}: ${result}")
  endif()
endif()
