# korvid_embed_file(TARGET SYMBOL FILE)
# Compiles FILE into TARGET as `const unsigned char SYMBOL[]` and `const int SYMBOL_size`, both
# with external linkage; a hand-written header declares them. FILE may itself be made by the build.

if(CMAKE_SCRIPT_MODE_FILE)
  # Build-time step: write the bytes as a C++ array, sixteen to a line.
  file(READ ${KORVID_EMBED_INPUT} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  file(WRITE ${KORVID_EMBED_OUTPUT}
    "// Generated from ${KORVID_EMBED_INPUT}.\n"
    "extern const unsigned char ${KORVID_EMBED_SYMBOL}[] = {\n${bytes}\n};\n"
    "extern const int ${KORVID_EMBED_SYMBOL}_size = ${byte_count};\n")
  return()
endif()

set(KORVID_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(korvid_embed_file target symbol file)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DKORVID_EMBED_INPUT=${file} -DKORVID_EMBED_OUTPUT=${source}
            -DKORVID_EMBED_SYMBOL=${symbol} -P ${KORVID_EMBED_SCRIPT}
    DEPENDS ${file} ${KORVID_EMBED_SCRIPT}
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
