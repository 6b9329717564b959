# Plug-in sources must build unchanged against the real devkit, so they may use the SDK's
# <maya/...> surface only: never the stand-in host's own side, that is its helper headers and
# namespace (vorlanhost), its macros (VORLANHOST_...) or the switch that opens the host-side
# members of the SDK classes (VORLAN_HOST_INTERNALS).
#
# vorlan_scan_for_host_internals(folder) stops CMake with an error naming the first file under
# folder (and its line) that names any of them; a missing folder passes. Run as a script,
#   cmake -DVORLAN_SCAN_FOLDER=dir -P HostInternals.cmake
# it scans that folder (the test of the scan runs it this way).

set(VORLAN_HOST_INTERNALS_PATTERN "vorlanhost|VORLANHOST|VORLAN_HOST_INTERNALS")

function(vorlan_scan_for_host_internals folder)
  if(NOT IS_DIRECTORY "${folder}")
    return()
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${folder}/*")
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "${VORLAN_HOST_INTERNALS_PATTERN}")
    if(lines)
      list(GET lines 0 line)
      string(STRIP "${line}" line)
      message(FATAL_ERROR
              "${file} names the stand-in host's internals (\"${line}\"). Plug-in code must build "
              "unchanged against the real devkit: use only the <maya/...> SDK headers and names.")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED VORLAN_SCAN_FOLDER)
  vorlan_scan_for_host_internals("${VORLAN_SCAN_FOLDER}")
endif()
