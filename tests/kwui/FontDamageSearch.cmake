# The random search for damaged fonts that break the windows' font code: a program run by hand (see
# docs/testing.md), not a test. Both trees include this, the Windows one from tests/kwui/windows.
add_executable(kwui_font_damage_search ${CMAKE_CURRENT_LIST_DIR}/FontDamageSearch.cpp)
set(searched_font ${KORVID_SIMULATOR_FONT})
if(WIN32)
  target_sources(kwui_font_damage_search PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/windows/ChildProcess.cpp)
  set(searched_font Z:${KORVID_SIMULATOR_FONT})
endif()
target_link_libraries(kwui_font_damage_search PRIVATE korvid_gfx nlohmann_json::nlohmann_json)
target_include_directories(kwui_font_damage_search PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(kwui_font_damage_search PRIVATE KORVID_FONT_PROBE="$<TARGET_FILE:korvid_font_probe>"
  KORVID_SIMULATOR_FONT="${searched_font}" KORVID_BUILD_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(kwui_font_damage_search korvid_font_probe)
korvid_test_program(kwui_font_damage_search TEST_CODE)
