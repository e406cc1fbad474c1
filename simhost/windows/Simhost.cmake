# simhost's Windows build. The host lives in simhost_core.dll, which simhost.exe and the tests
# link; "XPLM_64.dll" is the simulator library plug-ins import, exporting exactly the functions of
# sdk/XPLM_64.def, each forwarded to simhost_core.dll, so the plug-in and the program meet one host.
set(simhost_dir ${PROJECT_SOURCE_DIR}/simhost)
file(GLOB simhost_shared_sources CONFIGURE_DEPENDS ${simhost_dir}/*.cpp)
list(REMOVE_ITEM simhost_shared_sources ${simhost_dir}/main.cpp ${simhost_dir}/GlContextX11.cpp
  ${simhost_dir}/PluginLibraryPosix.cpp ${simhost_dir}/ProgramArgumentsPosix.cpp ${simhost_dir}/SystemStepsPosix.cpp
  ${simhost_dir}/XvfbServer.cpp)
file(GLOB simhost_windows_sources CONFIGURE_DEPENDS ${simhost_dir}/windows/*.cpp)

# No export list: the linker exports every function of the host, for simhost.exe and the tests.
add_library(korvid_simhost_lib SHARED ${simhost_shared_sources} ${simhost_windows_sources})
set_target_properties(korvid_simhost_lib PROPERTIES PREFIX "" OUTPUT_NAME simhost_core
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
# Only simhost's own: the static runtime and libraries inside stay private to the DLL. Stripped:
# wine's dump writer reads every module's debug information, which took a plug-in's crash
# ten seconds more.
target_link_options(korvid_simhost_lib PRIVATE -Wl,--exclude-libs,ALL -s)
target_include_directories(korvid_simhost_lib PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(korvid_simhost_lib PRIVATE SIMHOST_UI_FONT="Z:${simhost_ui_font}")
target_link_libraries(korvid_simhost_lib PUBLIC korvid_sdk fmt::fmt nlohmann_json::nlohmann_json
  PRIVATE glew_static stb OpenGL::GL gdi32 user32 shell32)

# The simulator library's name and functions, read from the one list of them.
set(xplm_def ${PROJECT_SOURCE_DIR}/sdk/XPLM_64.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${xplm_def})
file(STRINGS ${xplm_def} xplm_library REGEX "^LIBRARY ")
string(REGEX REPLACE "^LIBRARY +([^ ]+)\\.dll.*$" "\\1" xplm_library "${xplm_library}")
file(STRINGS ${xplm_def} xplm_functions REGEX "^ +XPLM[A-Za-z0-9_]+ *$")
set(xplm_forwarding_def "LIBRARY ${xplm_library}.dll\nEXPORTS\n")
foreach(function IN LISTS xplm_functions)
  string(STRIP ${function} function)
  string(APPEND xplm_forwarding_def "    ${function} = simhost_core.${function}\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/xplm_forwarding.def CONTENT "${xplm_forwarding_def}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/xplm_forwarding.c CONTENT "/* Forwarded exports only. */\n")

target_compile_definitions(korvid_simhost_lib PRIVATE SIMHOST_XPLM_LIBRARY=L"${xplm_library}.dll")

add_library(simhost_xplm SHARED ${CMAKE_CURRENT_BINARY_DIR}/xplm_forwarding.c
  ${CMAKE_CURRENT_BINARY_DIR}/xplm_forwarding.def)
set_target_properties(simhost_xplm PROPERTIES PREFIX "" OUTPUT_NAME ${xplm_library}
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(simhost_xplm korvid_simhost_lib)

add_executable(simhost ${simhost_dir}/main.cpp)
set_target_properties(simhost PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(simhost PRIVATE korvid_simhost_lib)
target_link_options(simhost PRIVATE -s)
# simhost loads the simulator library from beside the program before the first plug-in.
add_dependencies(simhost simhost_xplm)
