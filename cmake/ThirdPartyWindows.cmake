# The libraries of the Windows build tree, cross-built with mingw-w64 from Debian's source
# packages by scripts/third_party.sh into KORVID_THIRD_PARTY_PREFIX, once per build folder, with
# the header-only ones staged beside them. Defines the targets the Linux tree's CMakeLists link,
# by the same names:
#   nlohmann_json::nlohmann_json  glm::glm  utf8::cpp  stb  httplib::httplib   headers only
#   fmt::fmt  Freetype::Freetype  CURL::libcurl  libzip::zip  glfw  glew_static  imgui   static archives
# Every include folder is the prefix's own; the host's /usr/include never reaches the compiler.

set(KORVID_THIRD_PARTY_PREFIX ${CMAKE_BINARY_DIR}/third_party CACHE PATH
  "Where scripts/third_party.sh installs the cross-built static libraries")
set(third_party_script ${PROJECT_SOURCE_DIR}/scripts/third_party.sh)
file(GLOB third_party_recipes ${PROJECT_SOURCE_DIR}/scripts/third_party/*/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${third_party_script} ${third_party_recipes}
  ${CMAKE_TOOLCHAIN_FILE})
# Returns at once when the prefix was built by the same recipe.
execute_process(COMMAND ${third_party_script} ${KORVID_THIRD_PARTY_PREFIX} ${CMAKE_TOOLCHAIN_FILE}
  RESULT_VARIABLE third_party_result)
if(NOT third_party_result EQUAL 0)
  message(FATAL_ERROR "Cross-building the third-party libraries into ${KORVID_THIRD_PARTY_PREFIX} failed")
endif()

find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED)

set(third_party_include ${KORVID_THIRD_PARTY_PREFIX}/include)
set(third_party_lib ${KORVID_THIRD_PARTY_PREFIX}/lib)
# zlib from Debian's mingw-w64 package, in its static form (its import library needs zlib1.dll).
find_library(ZLIB_STATIC_LIBRARY NAMES libz.a REQUIRED NO_CACHE)

# korvid_header_library(TARGET FOLDER [DEFINITIONS def...])
function(korvid_header_library target folder)
  cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${folder}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${folder} INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINITIONS}")
endfunction()

korvid_header_library(nlohmann_json::nlohmann_json ${third_party_include})
korvid_header_library(glm::glm ${third_party_include})
korvid_header_library(utf8::cpp ${third_party_include}/utf8cpp)
korvid_header_library(stb ${third_party_include}/stb)
# The loopback servers of the tests; plain HTTP, since no OpenSSL is built for Windows.
korvid_header_library(httplib::httplib ${third_party_include})
set_property(TARGET httplib::httplib PROPERTY INTERFACE_LINK_LIBRARIES ws2_32)

# korvid_third_party_library(TARGET ARCHIVE [INCLUDE folder...] [LINK lib...] [DEFINITIONS def...])
function(korvid_third_party_library target archive)
  cmake_parse_arguments(ARG "" "" "INCLUDE;LINK;DEFINITIONS" ${ARGN})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${third_party_lib}/${archive}
    INTERFACE_INCLUDE_DIRECTORIES "${third_party_include};${ARG_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${ARG_LINK}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINITIONS}")
endfunction()

korvid_third_party_library(Freetype::Freetype libfreetype.a INCLUDE ${third_party_include}/freetype2
  LINK ${ZLIB_STATIC_LIBRARY})
# Schannel TLS over the system's certificate store, and the system libraries it calls; as on
# Linux, third_party/CaBundle.h comes along (there it finds only SSL_CERT_FILE or the store).
add_library(korvid_ca_bundle STATIC ${PROJECT_SOURCE_DIR}/third_party/CaBundle.cpp)
target_include_directories(korvid_ca_bundle PUBLIC ${PROJECT_SOURCE_DIR})
korvid_third_party_library(CURL::libcurl libcurl.a DEFINITIONS CURL_STATICLIB
  LINK ${ZLIB_STATIC_LIBRARY} ws2_32 winmm crypt32 bcrypt advapi32 korvid_ca_bundle)
# It sets options on libcurl's transfers: a cycle of two static libraries, which CMake links as one.
target_link_libraries(korvid_ca_bundle PRIVATE CURL::libcurl)
korvid_third_party_library(libzip::zip libzip.a LINK ${ZLIB_STATIC_LIBRARY} bcrypt advapi32)
korvid_third_party_library(fmt::fmt libfmt.a)
korvid_third_party_library(glfw libglfw3.a LINK gdi32)
korvid_third_party_library(glew_static libglew32.a DEFINITIONS GLEW_STATIC LINK OpenGL::GL)
# The core with the GLFW and OpenGL 3 back ends, included as <imgui.h> or <imgui/imgui.h>.
korvid_third_party_library(imgui libimgui.a INCLUDE ${third_party_include}/imgui
  LINK "glfw;OpenGL::GL;${third_party_lib}/libstb.a")

# What goes into the shipped binaries, by one file of each library (a header stands for the
# header-only ones), and the runtime the toolchain's -static links in: their notices go into the
# plug-in folder.
foreach(archive IN ITEMS libfreetype.a libcurl.a libzip.a libfmt.a libglfw3.a libglew32.a libimgui.a libstb.a)
  korvid_licensed(${third_party_lib}/${archive})
endforeach()
korvid_licensed(${ZLIB_STATIC_LIBRARY} ${third_party_include}/nlohmann/json.hpp ${third_party_include}/glm/glm.hpp
  ${third_party_include}/stb/stb_image.h ${third_party_include}/utf8cpp/utf8.h)
korvid_licensed_runtime(libstdc++.a libgcc.a libgcc_eh.a libwinpthread.a libmingwex.a)
korvid_lay_out_licenses(${KORVID_THIRD_PARTY_PREFIX})
