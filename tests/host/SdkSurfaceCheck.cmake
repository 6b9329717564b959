# What a plug-in sees of the stand-in SDK headers: snippets compiled as a plug-in is (without
# VORLAN_HOST_INTERNALS) and as the host's own code is (with it), each expected to compile or to
# fail in each view. A snippet that must fail for a plug-in but compiles for the host shows that
# the failure comes from the hidden member, not from a typo in the snippet.
#
# Every snippet is one function of a single source that includes every SDK header; the compiler
# runs once per view and its errors are assigned to the snippets by line.
#
#   cmake -DCXX=compiler -DINCLUDE=host/include -DWORK=scratch/dir [-DFLAGS=...] -P SdkSurfaceCheck.cmake

cmake_minimum_required(VERSION 3.20)

file(GLOB headers RELATIVE ${INCLUDE} ${INCLUDE}/maya/*.h)
list(SORT headers)
set(prelude "")
foreach(header IN LISTS headers)
  string(APPEND prelude "#include <${header}>\n")
endforeach()
file(MAKE_DIRECTORY ${WORK})
separate_arguments(flags UNIX_COMMAND "${FLAGS}")

# Each row becomes one function with these parameters and locals (one string each: a CMake list
# would split the statements at their semicolons).
string(CONCAT parameters "MPlug& plug, MObject& attr, const MObject& constAttr, MIntArray& ints, "
       "MStringArray& strings, MPointArray& points, MString& text, MDataHandle& handle, MArgList& args")
string(CONCAT locals "const MIntArray& constInts = ints; const MStringArray& constStrings = strings; "
       "const MPointArray& constPoints = points;")

set(source "${prelude}")
set(names "")
set(lines "")  # the line of each snippet's code
# One row: the snippet's name, whether it compiles for a plug-in and for the host (YES or NO), and
# one line of code, which sees the parameters and locals above.
function(row name plugin host code)
  list(LENGTH names n)
  string(REGEX MATCHALL "\n" newlines "${source}")
  list(LENGTH newlines line)
  math(EXPR line "${line} + 3")
  set(names ${names} "${name}" PARENT_SCOPE)
  set(lines ${lines} ${line} PARENT_SCOPE)
  set(row${n}_plugin ${plugin} PARENT_SCOPE)
  set(row${n}_host ${host} PARENT_SCOPE)
  set(source "${source}void probe${n}(${parameters}) {\n    ${locals}\n    ${code}\n}\n" PARENT_SCOPE)
endfunction()

# The SDK's forms.
row("plug child by non-const attribute" YES YES "plug.child(attr);")
row("plug child by const attribute" NO YES "plug.child(constAttr);")
row("point array element is a reference" YES YES "const MPoint* p = &constPoints[0]; (void)p;")
row("int array element is a value" NO NO "const int* p = &constInts[0]; (void)p;")
row("string array element is a value" NO NO "const MString* p = &constStrings[0]; (void)p;")
row("dag modifier creates with the parent defaulted" YES YES "MDagModifier m; m.createNode(\"transform\");")
# Host-side members.
row("string order" NO YES "(void)(text < text);")
row("string bytes" NO YES "text.str();")
row("array items" NO YES "ints.items();")
row("data handle validity" NO YES "handle.isValid();")
row("plug path" NO YES "plug.path();")
row("object wrapper" NO YES "attr.impl();")
row("plug compared to an attribute" NO YES "(void)(plug == attr);")
row("argument list built by hand" NO YES "args.addArg(1);")
row("evaluation node made by hand" NO YES "MEvaluationNode node(attr); (void)node;")
row("kind outside the listed ones" NO YES "(void)MFn::kLocator;")
row("string data function set" NO YES "MFnStringData data; (void)data;")

file(WRITE ${WORK}/probe.cpp "${source}")
list(LENGTH names count)
math(EXPR last "${count} - 1")
set(failures "")
foreach(view plugin host)
  set(definitions "")
  if(view STREQUAL "host")
    set(definitions -DVORLAN_HOST_INTERNALS)
  endif()
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -w -fmax-errors=0 -I${INCLUDE} ${flags}
                          ${definitions} probe.cpp
                  WORKING_DIRECTORY ${WORK} OUTPUT_QUIET ERROR_VARIABLE errors)
  string(REPLACE ";" "," errors "${errors}")  # keep each message one list item
  string(REGEX MATCHALL "[^\n]*: error: [^\n]*" errors "${errors}")
  set(errorLines "")
  foreach(error IN LISTS errors)
    if(error MATCHES "^probe\\.cpp:([0-9]+):")
      list(APPEND errorLines ${CMAKE_MATCH_1})
    else()
      list(APPEND failures "the headers do not compile for the ${view}: ${error}")
    endif()
  endforeach()
  foreach(r RANGE ${last})
    list(GET names ${r} name)
    list(GET lines ${r} line)
    list(FIND errorLines ${line} at)
    if(at EQUAL -1)
      set(compiled YES)
    else()
      set(compiled NO)
    endif()
    if(NOT compiled STREQUAL "${row${r}_${view}}")
      list(APPEND failures "${name}: compiles for the ${view}: ${compiled}, should: ${row${r}_${view}}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " report)
  message(FATAL_ERROR "The SDK surface differs from what a plug-in may use (${WORK}/probe.cpp):\n  ${report}")
endif()
message(STATUS "${count} snippets checked in both views")
