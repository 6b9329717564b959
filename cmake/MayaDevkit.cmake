# Building the plug-in against a Maya 2024 devkit (VORLAN_MAYA_DEVKIT = the devkit's top folder,
# holding include/maya and lib/). Gives the interface target vorlan_maya_sdk: the devkit's
# headers, its libraries, and the host's defines for Linux plug-ins. The plug-in target itself
# keeps the host's conventions in both configurations: position-independent, vorlan.so without
# the "lib" prefix, nothing exported but initializePlugin, uninitializePlugin, MApiVersion and
# ADSK_PLUGIN_SIGNATURE.
set(VORLAN_MAYA_LIBRARY_DIR "${VORLAN_MAYA_DEVKIT}/lib" CACHE PATH "Folder of the devkit's libraries")
if(NOT EXISTS "${VORLAN_MAYA_DEVKIT}/include/maya/MFnPlugin.h")
  message(FATAL_ERROR "VORLAN_MAYA_DEVKIT=${VORLAN_MAYA_DEVKIT} holds no include/maya/MFnPlugin.h: "
                      "point it at the devkit's top folder (the one with include/ and lib/).")
endif()

add_library(vorlan_maya_sdk INTERFACE)
target_include_directories(vorlan_maya_sdk SYSTEM INTERFACE "${VORLAN_MAYA_DEVKIT}/include")
# The devkit's own defines for 64-bit Linux plug-ins (_BOOL: the headers use the compiler's bool;
# REQUIRE_IOSTREAM: they include <iostream> rather than declaring their own streams).
target_compile_definitions(vorlan_maya_sdk INTERFACE LINUX LINUX_64 Bits64_ _BOOL REQUIRE_IOSTREAM FUNCPROTO
                                                     _GNU_SOURCE)
# OpenCL reaches the plug-in through the host's clew loader.
foreach(library OpenMaya OpenMayaAnim OpenMayaUI OpenMayaRender Foundation clew)
  find_library(VORLAN_MAYA_${library}_LIBRARY NAMES ${library} PATHS "${VORLAN_MAYA_LIBRARY_DIR}" NO_DEFAULT_PATH)
  if(NOT VORLAN_MAYA_${library}_LIBRARY)
    message(FATAL_ERROR "VORLAN_MAYA_DEVKIT: lib${library}.so is not in ${VORLAN_MAYA_LIBRARY_DIR} "
                        "(set VORLAN_MAYA_LIBRARY_DIR to the folder that holds the host's libraries).")
  endif()
  target_link_libraries(vorlan_maya_sdk INTERFACE "${VORLAN_MAYA_${library}_LIBRARY}")
endforeach()
message(STATUS "vorlan: plug-in built against the devkit at ${VORLAN_MAYA_DEVKIT}")
