# Writes the source tarball OUTPUT: the files git tracks at the last commit, under the folder
# PREFIX, each with the commit's time and the modes 0644, or 0755 for an executable and a
# folder (git archive's own umask, 0002, would leave them writable by the group), compressed by
# gzip without a name or time stamp, so the same commit always gives the same bytes.
#   cmake -DGIT=git -DGZIP=gzip -DSOURCE_DIR=. -DPREFIX=ordplan-1.0.0
#         -DOUTPUT=ordplan-1.0.0.tar.gz -P source_tarball.cmake
execute_process(COMMAND ${GIT} status --porcelain --untracked-files=no
  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE changes)
if(changes)
  message(WARNING "Uncommitted changes stay out of ${OUTPUT}, which holds the last commit:\n"
          "${changes}")
endif()
execute_process(
  COMMAND ${GIT} -c tar.umask=0022 archive --format=tar --prefix=${PREFIX}/ HEAD
  COMMAND ${GZIP} -9n
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_FILE ${OUTPUT}
  RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "git archive | gzip failed: ${results}")
endif()
