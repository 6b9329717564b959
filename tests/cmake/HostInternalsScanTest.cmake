# The scan that keeps plug-in sources off the stand-in host's internals, run over small folders
# made here: it passes a missing folder and plain SDK code, and stops at a file that names the
# host's namespace or headers, its macros or the switch of its host-side members, naming the file.
#
#   cmake -DSCAN=cmake/HostInternals.cmake -DWORK=scratch/dir -P HostInternalsScanTest.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${WORK})
set(failures "")
# One row: its name, the text of a file in a subfolder ("" for no folder at all), and whether the
# scan must stop.
function(row name text mustStop)
  set(folder ${WORK}/${name})
  string(REPLACE " " "_" folder ${folder})
  if(NOT text STREQUAL "")
    file(WRITE ${folder}/PluginMain.cpp "#include <maya/MFnPlugin.h>\n// Loads into the host.\n")
    file(WRITE ${folder}/nested/Suspect.cpp "${text}\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DVORLAN_SCAN_FOLDER=${folder} -P ${SCAN}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  if(mustStop AND (result EQUAL 0 OR NOT error MATCHES "nested/Suspect.cpp"))
    list(APPEND failures "${name}: expected a stop naming nested/Suspect.cpp, got ${result} ${error}")
  elseif(NOT mustStop AND NOT result EQUAL 0)
    list(APPEND failures "${name}: expected a pass, got ${error}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

row("missing folder" "" FALSE)
row("plain SDK code" "class VorlanHostConvert {};\nMPlug plug;" FALSE)
row("host helper header" "#include <vorlanhost/TestHost.h>" TRUE)
row("host namespace" "using vorlanhost::run;" TRUE)
row("host macro" "VORLANHOST_SET_STATUS(status, MStatus::kSuccess);" TRUE)
row("host-side switch" "#define VORLAN_HOST_INTERNALS" TRUE)

if(failures)
  list(JOIN failures "\n  " report)
  message(FATAL_ERROR "The host internals scan misjudged:\n  ${report}")
endif()
