# The Windows tree: cross-built with mingw-w64 (cmake/toolchains/mingw-w64-x86_64.cmake), its
# tests run under wine through scripts/wine-run.sh. Included by the top-level CMakeLists.txt in
# place of the Linux part, so none of the host's packages is looked for here.

# Every test program runs through the wrapper, with one wine prefix for this build folder.
set(KORVID_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${KORVID_WINE_PREFIX})

# Unicode forms of the Windows functions; the narrow ones take the ANSI code page.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# GoogleTest from Debian's sources, cross-built like everything else here (no mingw package).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_testing()

# The libraries, cross-built from Debian's source packages into this build folder.
include(cmake/ThirdPartyWindows.cmake)

# korvid_windows_test(NAME SOURCES file... LINK lib... [PROPERTIES prop value...]): the Windows twin
# of tests/CMakeLists.txt's korvid_test.
function(korvid_windows_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  korvid_test_program(${name} TEST_CODE)
  korvid_register_test_program(${name} ${ARG_PROPERTIES})
endfunction()

# The plug-in, from the Linux tree's lists (their WIN32 branches).
include(cmake/Korvid.cmake)

add_subdirectory(sdk)
add_subdirectory(platform/windows)
add_subdirectory(foundation)
add_subdirectory(gfx)
add_subdirectory(kwui)
add_subdirectory(ui)
add_subdirectory(plugin)
add_subdirectory(resources)
add_subdirectory(tests/platform/windows)
add_subdirectory(tests/plugin/windows)
add_subdirectory(updater)
add_subdirectory(release)
add_subdirectory(tests/updater)
add_subdirectory(tests/deliverables)
add_subdirectory(simhost)
add_subdirectory(tests/simhost)
add_subdirectory(tests/fixtures/font_probe)
add_subdirectory(tests/kwui/windows)
add_subdirectory(tests/plugin/windows/end_to_end)
add_subdirectory(tests/release)
