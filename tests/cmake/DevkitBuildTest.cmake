# The devkit configuration builds: a devkit-shaped tree made from the stand-in host (its maya/
# and clew/ headers and the helpers they include under include/, its library under the SDK's library names in lib/, clew
# being the system's OpenCL loader) is handed to VORLAN_MAYA_DEVKIT, and the plug-in is
# configured and built through that branch alone. The result must be a host plug-in: vorlan.so,
# exporting nothing but the entry points, MApiVersion and ADSK_PLUGIN_SIGNATURE.
#
#   cmake -DSOURCE=<source dir> -DWORK=<scratch> -DHOST_LIBRARY=<libvorlan_host.so>
#         -DOPENCL_LIBRARY=<libOpenCL.so> -DGENERATOR=<generator> -DCXX=<compiler>
#         [-DLAUNCHER=<compiler launcher>] -P DevkitBuildTest.cmake
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/RunChecked.cmake)

file(REMOVE_RECURSE ${WORK}/devkit)
set(devkit ${WORK}/devkit)
# The stand-in's maya/ headers lean on its own vorlanhost/ helpers (value arrays, plug steps), so
# those come along; that the plug-in's sources name none of them is checked on its own.
file(COPY ${SOURCE}/host/include/maya ${SOURCE}/host/include/clew ${SOURCE}/host/include/vorlanhost
     DESTINATION ${devkit}/include)
file(MAKE_DIRECTORY ${devkit}/lib)
foreach(library OpenMaya OpenMayaAnim OpenMayaUI OpenMayaRender Foundation)
  file(CREATE_LINK ${HOST_LIBRARY} ${devkit}/lib/lib${library}.so SYMBOLIC)
endforeach()
file(CREATE_LINK ${OPENCL_LIBRARY} ${devkit}/lib/libclew.so SYMBOLIC)

# The build folder is kept between runs so a compiler cache (or an unchanged tree) makes the
# repeat cheap; a fresh configure each time still proves the branch.
set(build ${WORK}/build)
file(REMOVE ${build}/CMakeCache.txt)
set(launcher)
if(LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} ${launcher}
    -DCMAKE_BUILD_TYPE=Release -DVORLAN_MAYA_DEVKIT=${devkit} -DVORLAN_BUILD_TESTS=OFF -DVORLAN_BUILD_BENCH=OFF)
if(NOT out MATCHES "plug-in built against the devkit at ${devkit}")
  message(FATAL_ERROR "the devkit branch was not taken:\n${out}")
endif()
# The stand-in host is not part of a devkit build.
run(${CMAKE_COMMAND} --build ${build} --target help)
if(out MATCHES "vorlan_host")
  message(FATAL_ERROR "a devkit build still defines the stand-in host's targets")
endif()
run(${CMAKE_COMMAND} --build ${build} --target vorlan_plugin)

set(plugin ${build}/vorlan.so)
if(NOT EXISTS ${plugin})
  message(FATAL_ERROR "no vorlan.so (without the lib prefix) in ${build}")
endif()
run(nm -D --defined-only ${plugin})
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(exported)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" name "${line}")
  list(APPEND exported ${name})
endforeach()
list(SORT exported)
set(expected ADSK_PLUGIN_SIGNATURE MApiVersion initializePlugin uninitializePlugin)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "vorlan.so exports ${exported}; expected ${expected}")
endif()
# Linked against the devkit's libraries by their SDK names (the stand-in under them carries its
# own soname, so the link line says more than the library's needed entries).
if(EXISTS ${build}/build.ninja)
  file(READ ${build}/build.ninja link)
else()
  file(READ ${build}/CMakeFiles/vorlan_plugin.dir/link.txt link)
endif()
foreach(library OpenMaya OpenMayaAnim OpenMayaUI OpenMayaRender Foundation clew)
  string(FIND "${link}" "${devkit}/lib/lib${library}.so" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the plug-in's link does not name lib${library}.so of the devkit")
  endif()
endforeach()
