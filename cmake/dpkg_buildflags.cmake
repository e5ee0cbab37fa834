# Included by CMakeLists.txt where ORDPLAN_DPKG_BUILDFLAGS is on (the deb preset): the flags a
# Debian package is built with.
#
# - Flags given in the environment (CFLAGS, CXXFLAGS, CPPFLAGS, LDFLAGS, as debhelper, a
#   distribution's build or a person exports them) are taken as they are: CMake itself takes
#   CXXFLAGS and LDFLAGS when the build is first configured, and the preprocessor's CPPFLAGS,
#   which CMake leaves out, are added here.
# - Otherwise, where dpkg-buildflags is installed (dpkg-dev), its CPPFLAGS, CXXFLAGS and
#   LDFLAGS come first, with all of Debian's hardening (DEB_BUILD_MAINT_OPTIONS=hardening=+all
#   unless the environment names other options): -D_FORTIFY_SOURCE=2, -fstack-protector-strong,
#   -Wl,-z,relro and -Wl,-z,now among them.
# - Otherwise the build's own flags only, and a note saying so.
# The build type's flags (-O3 for Release) follow these, and the project's own definitions and
# options (CMakeLists.txt) come last, so no flag given here can undo them.
set(flag_variables CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
set(given)
foreach(variable IN LISTS flag_variables)
  if(DEFINED ENV{${variable}})
    list(APPEND given ${variable})
  endif()
endforeach()

if(given)
  message(STATUS "Compiler and linker flags from the environment (${given})")
  if(DEFINED ENV{CPPFLAGS})
    string(APPEND CMAKE_CXX_FLAGS " $ENV{CPPFLAGS}")
  endif()
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "No dpkg-buildflags (dpkg-dev) and no flags in the environment: the build's "
                 "own flags only")
  return()
endif()
if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
  set(maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
else()
  set(maint_options "hardening=+all")
endif()
set(dpkg_flags)
foreach(variable CPPFLAGS CXXFLAGS LDFLAGS)
  # From the sources' root, which its file-prefix map (reproducible=+fixfilepath) then names.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${maint_options}
            ${DPKG_BUILDFLAGS} --get ${variable}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed: ${result}")
  endif()
  set(dpkg_${variable} "${value}")
endforeach()
message(STATUS "Flags of dpkg-buildflags (DEB_BUILD_MAINT_OPTIONS=${maint_options}): "
               "${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS}; linker ${dpkg_LDFLAGS}")
string(PREPEND CMAKE_CXX_FLAGS "${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS} ")
string(PREPEND CMAKE_EXE_LINKER_FLAGS "${dpkg_LDFLAGS} ")
