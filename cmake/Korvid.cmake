# korvid_component(NAME DIRS dir... [LINK lib...] [EXCLUDE file...])
# One static library per component, from the sources in its folders. A component with no source
# yet is an interface library, so the tree builds while it grows.
function(korvid_component name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${excluded})
  endforeach()
  # The simulator's functions are there only once a host loads the plug-in: a file that calls them
  # is compiled on its own, so a test that links the library without a host gets only what it uses.
  foreach(source IN LISTS sources)
    file(STRINGS ${source} simulator_calls REGEX "XPLM[A-Za-z]+\\(")
    if(simulator_calls)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# korvid_shipped_binary(TARGET FOLDER): what users download keeps only what loading it needs (the
# dynamic symbols, the exports): no symbol table, no debug information. Both are kept beside the
# build, in debug/FOLDER/<file>.debug, which the stripped binary names in its debug link; gdb and
# addr2line read a crash with it. The link's map, debug/FOLDER/<file>.map, tells which archives
# and objects went into the binary, so the licence check sees what the linker saw.
set(KORVID_DEBUG_DIR ${CMAKE_BINARY_DIR}/debug)
function(korvid_shipped_binary target folder)
  set(debug_file ${KORVID_DEBUG_DIR}/${folder}/$<TARGET_FILE_NAME:${target}>.debug)
  file(MAKE_DIRECTORY ${KORVID_DEBUG_DIR}/${folder})
  target_link_options(${target} PRIVATE -Wl,-Map=${KORVID_DEBUG_DIR}/${folder}/$<TARGET_FILE_NAME:${target}>.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# korvid_test_program(TARGET [TEST_CODE]): a program or library only tests use (test programs, their
# support libraries, the plug-in's test builds, simhost) is compiled and linked without debug
# information, which made up much of the tests' compiling and linking; ON gives them the build
# type's, for stepping through a failing test. TEST_CODE marks the tests' own code, which does
# little work at run time: -Og compiles it in about two thirds of -O2's time.
option(KORVID_TEST_DEBUG_INFO "Build the test programs with debug information" OFF)
function(korvid_test_program target)
  cmake_parse_arguments(ARG "TEST_CODE" "" "" ${ARGN})
  if(ARG_TEST_CODE)
    target_compile_options(${target} PRIVATE -Og)
  endif()
  if(NOT KORVID_TEST_DEBUG_INFO)
    target_compile_options(${target} PRIVATE -g0)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} PRIVATE -Wl,--strip-debug)
    endif()
  endif()
endfunction()

# korvid_register_test_program(TARGET [ZINK] [prop value...]): the whole GoogleTest program is one CTest
# test, judged by its exit code. A process per case cost more than the cases themselves: each
# started its own GL context, simhost or wine process again.
#
# The programs that take minutes get their CPU seconds on a 2.0 GHz core as COST: CTest starts the
# dearest first, so on two cores none of them begins last and runs on alone after the rest. A fresh
# clone has no timings of CTest's own yet, and CTest would go in listing order.
set(korvid_test_costs
  ui_overlay_end_to_end_test 440
  ui_depth_of_field_pick_end_to_end_test 330
  ui_overlay_input_test 190
  plugin_effect_control_windows_end_to_end_test 190
  ui_preset_bar_end_to_end_test 180
  ui_control_panel_test 165
  ui_control_windows_end_to_end_test 160
  plugin_controller_test 150
  plugin_update_check_test 120
  gfx_depth_of_field_control_test 90
  plugin_controller_library_test 60
  plugin_windows_paste_and_update_test 120
  platform_windows_crash_handler_test 60
  updater_windows_crash_point_test 160
  plugin_windows_end_to_end_test 60)
#
# ZINK registers the program a second time, as TARGET_zink, on a second GL implementation (where
# the including tree sets KORVID_ZINK_ENVIRONMENT): the programs that compare pixels or read back
# intermediate buffers, and those that once crashed when their context went.
function(korvid_register_test_program target)
  cmake_parse_arguments(ARG "ZINK" "" "" ${ARGN})
  set(cost 0)
  list(FIND korvid_test_costs ${target} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET korvid_test_costs ${at} cost)
  endif()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES TIMEOUT 1500 COST ${cost} ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_ZINK AND KORVID_ZINK_ENVIRONMENT)
    add_test(NAME ${target}_zink COMMAND ${target})
    set_tests_properties(${target}_zink PROPERTIES TIMEOUT 1500 COST ${cost} ${ARG_UNPARSED_ARGUMENTS}
      ENVIRONMENT_MODIFICATION "${KORVID_ZINK_ENVIRONMENT}")
  endif()
endfunction()
