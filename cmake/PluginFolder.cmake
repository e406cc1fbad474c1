# The plug-in's version constants and the two files every plug-in folder carries for its updater:
# "version.json" (this build, which the updater compares with the published ones; each update
# package brings its own) and "updater.json" (the addresses the build is configured with). Without
# either the updater cannot start an update.
set(KORVID_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/plugin/Version.h.in ${KORVID_GENERATED_DIR}/plugin/Version.h @ONLY)

# korvid_plugin_folder_files(TARGET FOLDER UPDATE_INFO_LINK VERSIONS_INFO_LINK): lays both files
# into FOLDER whenever TARGET (the folder's plug-in) is built.
function(korvid_plugin_folder_files target folder update_info_link versions_info_link)
  foreach(link IN ITEMS ${update_info_link} ${versions_info_link})
    if(NOT link MATCHES "^https?://[^\"\\\\]+$")
      message(FATAL_ERROR "${target}: not a web address to write into updater.json: ${link}")
    endif()
  endforeach()
  set(made ${KORVID_GENERATED_DIR}/plugin-folders/${target})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/plugin_folder/version.json.in ${made}/version.json @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/plugin_folder/updater.json.in ${made}/updater.json @ONLY)
  add_custom_command(OUTPUT ${folder}/version.json ${folder}/updater.json
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${made}/version.json ${made}/updater.json ${folder}
    DEPENDS ${made}/version.json ${made}/updater.json
    COMMENT "Laying out the version and updater settings of ${folder}")
  add_custom_target(${target}_folder_files DEPENDS ${folder}/version.json ${folder}/updater.json)
  add_dependencies(${target} ${target}_folder_files)
endfunction()

# korvid_licensed(FILE...): the libraries and fonts these files belong to are compiled into or
# linked with the shipped binaries, and their licences ask that their notices go with every copy:
# the plug-in folder's licenses/ carries each one's Debian copyright file, the licence texts it
# refers to and an index (scripts/licenses.sh; tests/deliverables/check_licenses.sh finds what
# the links used and fails on any library without its notice).
add_custom_target(korvid_licenses ALL DEPENDS ${KORVID_PLUGIN_DIR}/licenses/index.txt)
function(korvid_licensed)
  set_property(TARGET korvid_licenses APPEND PROPERTY KORVID_LICENSED_FILES ${ARGN})
endfunction()

# korvid_licensed_runtime(FILE...): the toolchain's own files its links take in, found as the
# compiler finds them.
function(korvid_licensed_runtime)
  foreach(runtime IN LISTS ARGN)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime} OUTPUT_VARIABLE runtime_file
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    korvid_licensed(${runtime_file})
  endforeach()
endfunction()

# korvid_lay_out_licenses(PREFIX): once the third-party prefix is known.
function(korvid_lay_out_licenses prefix)
  set(licensed $<TARGET_PROPERTY:korvid_licenses,KORVID_LICENSED_FILES>)
  set(script ${PROJECT_SOURCE_DIR}/scripts/licenses.sh)
  add_custom_command(OUTPUT ${KORVID_PLUGIN_DIR}/licenses/index.txt
    COMMAND ${script} lay-out ${KORVID_PLUGIN_DIR} ${prefix} ${licensed}
    DEPENDS ${script} ${licensed} ${prefix}/versions.txt
    COMMENT "Laying out the licences of what the plug-in folder's binaries carry"
    COMMAND_EXPAND_LISTS VERBATIM)
endfunction()
