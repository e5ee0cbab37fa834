# Run when installing (packaging/CMakeLists.txt, install(CODE) of every component): writes the
# documents that name where the files are installed, for the prefix installed to
# (CMAKE_INSTALL_PREFIX as `cmake --install --prefix` or cpack gives it), from the templates
# that the configure left in ORDPLAN_TEMPLATES: the manual pages and the README of the
# installation into ORDPLAN_INSTALLED, and, compressed with gzip -9n for the Debian package,
# those and the changelogs into ORDPLAN_DEBIAN.
foreach(kind BINDIR MANDIR DOCDIR)
  if(IS_ABSOLUTE "${ORDPLAN_${kind}}")
    set(ORDPLAN_INSTALLED_${kind} "${ORDPLAN_${kind}}")
  else()
    set(ORDPLAN_INSTALLED_${kind} "${CMAKE_INSTALL_PREFIX}/${ORDPLAN_${kind}}")
  endif()
endforeach()
# In the manual pages, as roff writes a path: a hyphen as \-.
string(REPLACE "-" "\\-" ORDPLAN_EXAMPLE_PATH "${ORDPLAN_INSTALLED_DOCDIR}/examples/ordplan.txt")
set(ORDPLAN_EXAMPLE_PLACE "\\%${ORDPLAN_EXAMPLE_PATH}")
foreach(name ordplan.1 ordplan-view.1 README.md)
  configure_file("${ORDPLAN_TEMPLATES}/${name}" "${ORDPLAN_INSTALLED}/${name}" @ONLY)
endforeach()

foreach(pair "${ORDPLAN_INSTALLED}/ordplan.1=ordplan.1.gz"
             "${ORDPLAN_INSTALLED}/ordplan-view.1=ordplan-view.1.gz"
             "${ORDPLAN_INSTALLED}/README.md=README.md.gz"
             "${ORDPLAN_DEBIAN}/changelog.Debian=changelog.Debian.gz"
             "${ORDPLAN_CHANGELOG}=changelog.gz")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 input)
  list(GET pair 1 output)
  execute_process(COMMAND "${ORDPLAN_GZIP}" -9n -c "${input}"
                  OUTPUT_FILE "${ORDPLAN_DEBIAN}/${output}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip -9n failed on ${input}")
  endif()
endforeach()
