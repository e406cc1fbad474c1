# korvid_embed_shaders(TARGET DIR)
# Every GLSL stage file in DIR (name.vert.glsl, name.frag.glsl, name.geom.glsl) is checked with
# glslangValidator when it changes, so a broken shader fails the build, and embedded as a header
# the target's sources include from the repo root: gfx/shaders/quad_render.vert.glsl becomes
# #include "gfx/shaders/quad_render.vert.glsl.h" declaring
# inline constexpr char quad_render_vert[] in namespace korvid::glsl::<folder>, where <folder>
# is the file's folder relative to the repo root with '/' turned into '::' (gfx::shaders).

if(CMAKE_SCRIPT_MODE_FILE)
  # Build-time step: write one source file as a header.
  file(READ ${KORVID_SHADER_INPUT} source)
  file(WRITE ${KORVID_SHADER_OUTPUT}
    "#pragma once\n// Generated from ${KORVID_SHADER_RELATIVE}.\n"
    "namespace korvid::glsl::${KORVID_SHADER_NAMESPACE} {\n"
    "inline constexpr char ${KORVID_SHADER_NAME}[] = R\"korvid_glsl(${source})korvid_glsl\";\n"
    "}\n")
  return()
endif()

find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED)
set(KORVID_SHADERS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(korvid_embed_shaders target dir)
  file(GLOB shader_files CONFIGURE_DEPENDS ${dir}/*.glsl)
  set(generated_root ${PROJECT_BINARY_DIR}/generated)
  set(headers)
  foreach(shader IN LISTS shader_files)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${shader})
    get_filename_component(file_name ${shader} NAME)
    get_filename_component(folder ${relative} DIRECTORY)
    if(NOT file_name MATCHES "^([A-Za-z0-9_]+)\\.(vert|frag|geom)\\.glsl$")
      message(FATAL_ERROR "${relative}: shader files are named <name>.<vert|frag|geom>.glsl")
    endif()
    set(stage ${CMAKE_MATCH_2})
    set(variable "${CMAKE_MATCH_1}_${CMAKE_MATCH_2}")
    string(REPLACE "/" "::" namespace ${folder})
    set(header ${generated_root}/${relative}.h)
    add_custom_command(OUTPUT ${header}
      COMMAND ${GLSLANG_VALIDATOR} -S ${stage} ${shader}
      COMMAND ${CMAKE_COMMAND} -DKORVID_SHADER_INPUT=${shader} -DKORVID_SHADER_OUTPUT=${header}
              -DKORVID_SHADER_RELATIVE=${relative} -DKORVID_SHADER_NAME=${variable}
              -DKORVID_SHADER_NAMESPACE=${namespace} -P ${KORVID_SHADERS_SCRIPT}
      DEPENDS ${shader} ${KORVID_SHADERS_SCRIPT}
      COMMENT "Checking and embedding ${relative}"
      VERBATIM)
    list(APPEND headers ${header})
  endforeach()
  target_sources(${target} PRIVATE ${headers})
  target_include_directories(${target} PUBLIC ${generated_root})
endfunction()
