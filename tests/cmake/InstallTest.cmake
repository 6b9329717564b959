# The installed module as a TD uses it: install to a fresh prefix, put the prefix on the host's
# module path, load the plug-in by name (and check that it came from the module), bind a small
# creature and move its body; the tool reports the project version; a project of its own finds
# the core package and deforms a plate with it.
#
#   cmake -DBUILD=<build dir> -DWORK=<scratch> -DHOST_APP=<vorlan-host> -DSOURCE=<source dir>
#         -DVERSION=<project version> -DGENERATOR=<generator> -DCXX=<compiler>
#         [-DCXX_FLAGS=<flags> -DLINK_FLAGS=<flags>] -P InstallTest.cmake
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/RunChecked.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

foreach(file vorlan.mod plug-ins/vorlan.so scripts/AEvorlanTemplate.mel scripts/AEvorlanDebugLocatorTemplate.mel
             scripts/vorlanCreateMenu.mel scripts/vorlanDeleteMenu.mel bin/vorlan lib/libvorlan_core.a
             lib/cmake/vorlan/vorlanConfig.cmake lib/cmake/vorlan/vorlanConfigVersion.cmake
             include/vorlan/core/VorlanCore.h)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
file(READ ${prefix}/vorlan.mod mod)
if(NOT mod MATCHES "^\\+ MAYAVERSION:2024 PLATFORM:linux vorlan ${VERSION} \\.\n$")
  message(FATAL_ERROR "unexpected vorlan.mod:\n${mod}")
endif()

run(${prefix}/bin/vorlan --version)
if(NOT out STREQUAL "vorlan ${VERSION}\n")
  message(FATAL_ERROR "vorlan --version said '${out}'")
endif()

# A small creature from the installed tool, then the host with nothing but the module path.
run(${prefix}/bin/vorlan demo --out ${WORK}/demo --islands 40 --frames 1)
set(ENV{MAYA_MODULE_PATH} ${prefix})
unset(ENV{MAYA_PLUG_IN_PATH})
file(WRITE ${WORK}/bind.mel "
loadPlugin vorlan;
pluginInfo -query -path vorlan;
file -import -type \"OBJ\" \"${WORK}/demo/body_rest.obj\";
file -import -type \"OBJ\" \"${WORK}/demo/scales_rest.obj\";
vorlanBind scales_rest body_rest;
setAttr body_rest.translateZ 2.5;
select scales_rest;
file -exportSelected -type \"OBJexport\" -force \"${WORK}/scales_moved.obj\";
")
run(${HOST_APP} ${WORK}/bind.mel)
if(NOT out MATCHES "// Result: ${prefix}/plug-ins/vorlan.so //")
  message(FATAL_ERROR "the plug-in did not come from the module:\n${out}")
endif()
# The first vertex followed the body: z moved by 2.5, x and y kept.
file(STRINGS ${WORK}/demo/scales_rest.obj rest REGEX "^v " LIMIT_COUNT 1)
file(STRINGS ${WORK}/scales_moved.obj moved REGEX "^v " LIMIT_COUNT 1)
separate_arguments(rest)
separate_arguments(moved)
list(GET rest 3 restZ)
list(GET moved 3 movedZ)
# CMake's math() knows integers only; awk compares the decimals.
execute_process(COMMAND awk "BEGIN { d = ${movedZ} - ${restZ} - 2.5; exit (d < 1e-9 && d > -1e-9) ? 0 : 1 }"
                RESULT_VARIABLE followed)
if(NOT followed EQUAL 0)
  message(FATAL_ERROR "the scales did not follow the body: z ${restZ} -> ${movedZ}")
endif()

# A project of its own finds the core package. It is compiled and linked with the flags the
# core was: a core built with a sanitizer (scripts/asan) calls that sanitizer's runtime, which
# only a program linked with the same option brings.
set(consumer ${WORK}/consumer-build)
run(${CMAKE_COMMAND} -S ${SOURCE}/tests/cmake/consumer -B ${consumer} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${consumer})
run(${consumer}/consumer)
message(STATUS "${out}")
