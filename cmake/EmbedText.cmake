# Embeds a text file (the OpenCL kernel) in a generated C++ header as a raw string, so the text
# is compiled into the library and never looked for on disk at run time.
#
# vorlan_embed_text(target input header symbol) regenerates `header` (under the build tree)
# from `input` whenever `input` changes, before `target` compiles; the header defines
#   namespace vorlan { inline constexpr char symbol[] = "...the text..."; }
# Run as a script, cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P EmbedText.cmake writes one.

set(VORLAN_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vorlan_embed_text target input header symbol)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${header} -DSYMBOL=${symbol}
            -P ${VORLAN_EMBED_TEXT_SCRIPT}
    DEPENDS ${input} ${VORLAN_EMBED_TEXT_SCRIPT}
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE ${header})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED INPUT AND DEFINED OUTPUT AND DEFINED SYMBOL)
  file(READ "${INPUT}" text)
  # The raw string ends at its delimiter: a text containing it would end early.
  set(delimiter "vorlan_embedded")
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} contains the raw string delimiter )${delimiter}\"")
  endif()
  get_filename_component(name "${INPUT}" NAME)
  # Written next to the header and moved into place, so a failed run leaves no half-written header.
  file(WRITE "${OUTPUT}.tmp"
       "// Generated at build time from ${name}; edit that file instead.\n"
       "#pragma once\n\nnamespace vorlan {\n\n"
       "inline constexpr char ${SYMBOL}[] = R\"${delimiter}(${text})${delimiter}\";\n\n"
       "}  // namespace vorlan\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
endif()
