# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE): every time stamp CPack
# writes is SOURCE_DATE_EPOCH's, the one the build's configuration took (packaging/CMakeLists.txt).
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_ORDPLAN_SOURCE_DATE_EPOCH})
