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

# Compared as the folders they are, whether they exist yet or not.
function(brushwick_clean_same_folder a b result)
  foreach(path a b)
    file(REAL_PATH "${${path}}" ${path})
    cmake_path(NORMAL_PATH ${path})
    string(REGEX REPLACE "(.)/$" "\\1" ${path} "${${path}}")
  endforeach()
  if(a STREQUAL b)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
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

# Where a user's systemd looks for the prefix's units, whatever the library
# folder is: /usr/lib/systemd/user for the package, /usr/local/lib/... for
# /usr/local. A user's own prefix (~/.local) has none there; its data folder
# is the one searched ($XDG_DATA_HOME/systemd/user), found there without a
# link that "systemctl disable" would take away. Installed, never enabled.
set(unitdir "${CMAKE_INSTALL_PREFIX}/lib/systemd/user")
set(datahome "")
if(IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
  set(datahome "$ENV{XDG_DATA_HOME}")
elseif(IS_ABSOLUTE "$ENV{HOME}")
  set(datahome "$ENV{HOME}/.local/share")
endif()
if(datahome)
  brushwick_clean_same_folder("${datadir}" "${datahome}" own)
  if(own)
    set(unitdir "${datadir}/systemd/user")
  endif()
endif()
file(INSTALL DESTINATION "${unitdir}" TYPE FILE
     FILES "${BRUSHWICK_CLEAN_WORK_DIR}/brushwick-clean.service" "${BRUSHWICK_CLEAN_WORK_DIR}/brushwick-clean.timer")
file(INSTALL DESTINATION "${libexecdir}/brushwick" TYPE PROGRAM FILES "${BRUSHWICK_CLEAN_WORK_DIR}/brushwick-clean")
file(INSTALL DESTINATION "${datadir}/brushwick" TYPE FILE FILES "${BRUSHWICK_CLEAN_WORK_DIR}/clean.conf")
