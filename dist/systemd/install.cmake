# Installs the scheduled clean-up: the user units, the program they run and
# its default rules, each naming the others by absolute path. Run at install
# time (install(CODE) in the top CMakeLists.txt), so the paths are those of
# the prefix installed to (cmake --install --prefix, CPack's /usr), not the
# one configured. Expects BRUSHWICK_CLEAN_SOURCE_DIR, BRUSHWICK_CLEAN_WORK_DIR
# and the relative BINDIR, LIBEXECDIR and DATADIR.

function(brushwick_clean_dir relative result)
  if(IS_ABSOLUTE "${relative}")
    set(${result} "${relative}" PARENT_SCOPE)
  else()
    set(${result} "${CMAKE_INSTALL_PREFIX}/${relative}" PARENT_SCOPE)
  endif()
endfunction()

brushwick_clean_dir("${BRUSHWICK_CLEAN_BINDIR}" bindir)
brushwick_clean_dir("${BRUSHWICK_CLEAN_LIBEXECDIR}" libexecdir)
brushwick_clean_dir("${BRUSHWICK_CLEAN_DATADIR}" datadir)
set(BRUSHWICK_CLEAN_PROGRAM "${libexecdir}/brushwick/brushwick-clean")
set(BRUSHWICK_CLEAN_REPORT "${bindir}/brushwick-report")
set(BRUSHWICK_CLEAN_DEFAULTS "${datadir}/brushwick/clean.conf")

# A unit line splits on blanks and expands "%", and the program quotes the
# paths with "'": a prefix with any of these gets no clean-up rather than a
# broken one.
string(CONCAT paths "${BRUSHWICK_CLEAN_PROGRAM}" "${BRUSHWICK_CLEAN_REPORT}" "${BRUSHWICK_CLEAN_DEFAULTS}")
if(NOT paths MATCHES "^[A-Za-z0-9/._+-]+$")
  message(WARNING "The scheduled clean-up is not installed: its paths below ${CMAKE_INSTALL_PREFIX} "
                  "hold characters a systemd unit or a shell would read differently.")
  return()
endif()

foreach(file brushwick-clean brushwick-clean.service brushwick-clean.timer)
  configure_file("${BRUSHWICK_CLEAN_SOURCE_DIR}/${file}.in" "${BRUSHWICK_CLEAN_WORK_DIR}/${file}" @ONLY)
endforeach()
configure_file("${BRUSHWICK_CLEAN_SOURCE_DIR}/clean.conf" "${BRUSHWICK_CLEAN_WORK_DIR}/clean.conf" @ONLY)

# The user-unit folder of the prefix itself (/usr/lib/systemd/user for the
# package), whatever the library folder is. Installed, never enabled.
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user" TYPE FILE
     FILES "${BRUSHWICK_CLEAN_WORK_DIR}/brushwick-clean.service" "${BRUSHWICK_CLEAN_WORK_DIR}/brushwick-clean.timer")
file(INSTALL DESTINATION "${libexecdir}/brushwick" TYPE PROGRAM FILES "${BRUSHWICK_CLEAN_WORK_DIR}/brushwick-clean")
file(INSTALL DESTINATION "${datadir}/brushwick" TYPE FILE FILES "${BRUSHWICK_CLEAN_WORK_DIR}/clean.conf")
