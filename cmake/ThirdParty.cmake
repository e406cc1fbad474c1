# The libraries the plug-in and the updater link statically, so that both load on any current
# desktop Linux with nothing to install (third_party/README.md). Defines the targets every
# CMakeLists links by their usual names:
#   OpenSSL::SSL, OpenSSL::Crypto   Debian's static OpenSSL
#   fmt::fmt, CURL::libcurl, libzip::zip, glfw   built from Debian's source packages by scripts/third_party.sh
#                   into KORVID_THIRD_PARTY_PREFIX, once per build folder; CURL::libcurl brings
#                   third_party/CaBundle.h along
#   imgui           Debian's libimgui.a, with the GLFW and OpenGL 3 back ends
# The Windows tree's are in cmake/ThirdPartyWindows.cmake.

set(KORVID_THIRD_PARTY_PREFIX ${CMAKE_BINARY_DIR}/third_party CACHE PATH
  "Where scripts/third_party.sh installs the static libraries built from Debian's sources")
set(third_party_script ${PROJECT_SOURCE_DIR}/scripts/third_party.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${third_party_script})
# Returns at once when the prefix was built by the same recipe.
execute_process(COMMAND ${third_party_script} ${KORVID_THIRD_PARTY_PREFIX} RESULT_VARIABLE third_party_result)
if(NOT third_party_result EQUAL 0)
  message(FATAL_ERROR "Building the third-party libraries into ${KORVID_THIRD_PARTY_PREFIX} failed")
endif()

# A build folder configured before may still hold the shared objects in its cache.
foreach(cached IN ITEMS OPENSSL_SSL_LIBRARY OPENSSL_CRYPTO_LIBRARY)
  if(DEFINED CACHE{${cached}} AND NOT ${cached} MATCHES "\\.a$")
    unset(${cached} CACHE)
  endif()
endforeach()
set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL REQUIRED)
find_library(ZLIB_STATIC_LIBRARY NAMES libz.a REQUIRED)

# korvid_third_party_library(TARGET ARCHIVE LINK lib... [DEFINITIONS def...])
function(korvid_third_party_library target archive)
  cmake_parse_arguments(ARG "" "" "LINK;DEFINITIONS" ${ARGN})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${KORVID_THIRD_PARTY_PREFIX}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES ${KORVID_THIRD_PARTY_PREFIX}/include
    INTERFACE_LINK_LIBRARIES "${ARG_LINK}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINITIONS}")
endfunction()

# Our libcurl comes with the look-up of this system's trusted certificates, which its static TLS
# library cannot know, and the one rule by which every client sets its certificate checks.
add_library(korvid_ca_bundle STATIC ${PROJECT_SOURCE_DIR}/third_party/CaBundle.cpp)
target_include_directories(korvid_ca_bundle PUBLIC ${PROJECT_SOURCE_DIR})
korvid_third_party_library(CURL::libcurl libcurl.a DEFINITIONS CURL_STATICLIB
  LINK OpenSSL::SSL OpenSSL::Crypto ${ZLIB_STATIC_LIBRARY} Threads::Threads korvid_ca_bundle)
# It sets options on libcurl's transfers: a cycle of two static libraries, which CMake links as one.
target_link_libraries(korvid_ca_bundle PRIVATE CURL::libcurl)
korvid_third_party_library(libzip::zip libzip.a LINK ${ZLIB_STATIC_LIBRARY})
korvid_third_party_library(fmt::fmt libfmt.a)
korvid_third_party_library(glfw libglfw3.a LINK X11::X11 Threads::Threads ${CMAKE_DL_LIBS} m rt)

# Debian builds libimgui.a against the system's stb, whose archive comes along (its shared object
# is not on most systems).
find_library(IMGUI_STATIC_LIBRARY NAMES libimgui.a REQUIRED)
find_library(STB_STATIC_LIBRARY NAMES libstb.a REQUIRED)
add_library(imgui STATIC IMPORTED GLOBAL)
set_target_properties(imgui PROPERTIES IMPORTED_LOCATION ${IMGUI_STATIC_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES /usr/include/imgui
  INTERFACE_LINK_LIBRARIES "glfw;OpenGL::GL;${STB_STATIC_LIBRARY};${CMAKE_DL_LIBS}")

# What goes into the shipped binaries, by one file of each library (a header stands for the
# header-only ones), and what of the C library and of GCC every link takes in (start-up code,
# libc_nonshared): their notices go into the plug-in folder. GLEW, stb and the header-only
# libraries are found in the top-level CMakeLists.txt.
korvid_licensed(${OPENSSL_SSL_LIBRARY} ${OPENSSL_CRYPTO_LIBRARY} ${ZLIB_STATIC_LIBRARY} ${IMGUI_STATIC_LIBRARY}
  ${STB_STATIC_LIBRARY})
foreach(archive IN ITEMS libcurl.a libzip.a libfmt.a libglfw3.a)
  korvid_licensed(${KORVID_THIRD_PARTY_PREFIX}/lib/${archive})
endforeach()
korvid_licensed_runtime(libc_nonshared.a crtbeginS.o)
korvid_lay_out_licenses(${KORVID_THIRD_PARTY_PREFIX})
