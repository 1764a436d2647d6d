# Runs at the end of `cmake --install`, once the menu entry KZM_APP_ID.desktop is in place under
# CMAKE_INSTALL_PREFIX/share/applications.
#
# File managers built on GLib (and xdg-mime) learn which programs open a type from the folder's
# mimeinfo.cache, not from the entries themselves, so the cache is refreshed here: without that a
# new entry is not offered under Open With. When no default is chosen in a mimeapps.list, the
# default is simply the first program listed for the type, and the user's data folder
# (~/.local/share) comes before the system's. A photograph resizer is a helper, never the viewer,
# so before a user install adds the program to that first place, the application that opens each
# of its types by default today is recorded as the user's choice (as the file manager's "Set as
# default" would), and double-clicking a photograph keeps doing what it did.
#
# A package manager stages the files under DESTDIR and refreshes the caches itself (Debian's
# desktop-file-utils trigger), so nothing happens then.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

set(kzm_applications "${CMAKE_INSTALL_PREFIX}/share/applications")
set(kzm_entry "${kzm_applications}/${KZM_APP_ID}.desktop")
if(NOT EXISTS "${kzm_entry}")
  return()
endif()

# The types the entry declares ("MimeType=image/jpeg;..." is a CMake list already).
file(STRINGS "${kzm_entry}" kzm_mime_line REGEX "^MimeType=")
string(REGEX REPLACE "^MimeType=" "" kzm_types "${kzm_mime_line}")
list(REMOVE_ITEM kzm_types "")

# Is this the user's own data folder, the one that comes before every other?
set(kzm_data_home "$ENV{XDG_DATA_HOME}")
if(kzm_data_home STREQUAL "" AND NOT "$ENV{HOME}" STREQUAL "")
  set(kzm_data_home "$ENV{HOME}/.local/share")
endif()
set(kzm_user_install OFF)
if(NOT kzm_data_home STREQUAL "" AND EXISTS "${kzm_data_home}")
  file(REAL_PATH "${CMAKE_INSTALL_PREFIX}/share" kzm_installed_share)
  file(REAL_PATH "${kzm_data_home}" kzm_data_home)
  if(kzm_installed_share STREQUAL kzm_data_home)
    set(kzm_user_install ON)
  endif()
endif()

find_program(KZM_GIO gio)
find_program(KZM_XDG_MIME xdg-mime)
if(kzm_user_install AND (KZM_GIO OR KZM_XDG_MIME))
  foreach(kzm_type IN LISTS kzm_types)
    set(kzm_default "")
    if(KZM_GIO)
      # "Default application for “image/jpeg”: viewer.desktop", or no such line.
      execute_process(COMMAND "${KZM_GIO}" mime "${kzm_type}"
                      OUTPUT_VARIABLE kzm_answer ERROR_QUIET RESULT_VARIABLE kzm_status)
      if(kzm_status EQUAL 0 AND kzm_answer MATCHES "^[^\n]*: ([^\n]+\\.desktop)\n")
        set(kzm_default "${CMAKE_MATCH_1}")
      endif()
    else()
      execute_process(COMMAND "${KZM_XDG_MIME}" query default "${kzm_type}"
                      OUTPUT_VARIABLE kzm_answer ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(kzm_answer MATCHES "^[^ \n]+\\.desktop$")
        set(kzm_default "${kzm_answer}")
      endif()
    endif()
    if(kzm_default STREQUAL "" OR kzm_default STREQUAL "${KZM_APP_ID}.desktop")
      continue()
    endif()
    if(KZM_GIO)
      execute_process(COMMAND "${KZM_GIO}" mime "${kzm_type}" "${kzm_default}" OUTPUT_QUIET ERROR_QUIET)
    else()
      execute_process(COMMAND "${KZM_XDG_MIME}" default "${kzm_default}" "${kzm_type}" OUTPUT_QUIET ERROR_QUIET)
    endif()
    message(STATUS "Kept ${kzm_default} as the default application for ${kzm_type}")
  endforeach()
endif()

find_program(KZM_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(KZM_UPDATE_DESKTOP_DATABASE)
  execute_process(COMMAND "${KZM_UPDATE_DESKTOP_DATABASE}" -q "${kzm_applications}" RESULT_VARIABLE kzm_status)
  if(kzm_status EQUAL 0)
    message(STATUS "Refreshed ${kzm_applications}/mimeinfo.cache")
  endif()
endif()
