# Installs the desktop entry naming the installed program by its full path (a user's
# ~/.local/bin is on PATH only from a later login, if at all), then refreshes the menu and
# file-type caches of the prefix where their tools exist. Run by `cmake --install` with
# MARBLETRAY_DESKTOP_SOURCE set; a missing tool or a failing refresh fails nothing.
set(_prefix "${CMAKE_INSTALL_PREFIX}")
set(_program "${_prefix}/bin/marbletray")
# Desktop Entry quoting: a path with a reserved character goes in double quotes, with
# `"` `` ` `` `$` `\` escaped there; the key-file layer then doubles every backslash.
if(_program MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" _quoted "${_program}")
    string(REPLACE "\"" "\\\"" _quoted "${_quoted}")
    string(REPLACE "`" "\\`" _quoted "${_quoted}")
    string(REPLACE "$" "\\$" _quoted "${_quoted}")
    set(_quoted "\"${_quoted}\"")
    string(REPLACE "\\" "\\\\" _quoted "${_quoted}")
else()
    set(_quoted "${_program}")
endif()
string(REPLACE "%" "%%" _quoted "${_quoted}")

file(READ "${MARBLETRAY_DESKTOP_SOURCE}" _entry)
string(REPLACE "\nExec=marbletray " "\nExec=${_quoted} " _entry "${_entry}")
set(_applications "$ENV{DESTDIR}${_prefix}/share/applications")
message(STATUS "Installing: ${_applications}/marbletray.desktop")
file(MAKE_DIRECTORY "${_applications}")
file(WRITE "${_applications}/marbletray.desktop" "${_entry}")

# A staged install (DESTDIR) leaves the caches to the package's own scripts.
if(NOT DEFINED ENV{DESTDIR})
    find_program(_update_desktop update-desktop-database)
    if(_update_desktop)
        execute_process(COMMAND "${_update_desktop}" "${_prefix}/share/applications"
                        RESULT_VARIABLE _ignored OUTPUT_QUIET ERROR_QUIET)
    endif()
    find_program(_update_mime update-mime-database)
    if(_update_mime)
        execute_process(COMMAND "${_update_mime}" "${_prefix}/share/mime"
                        RESULT_VARIABLE _ignored OUTPUT_QUIET ERROR_QUIET)
    endif()
endif()
