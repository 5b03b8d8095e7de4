# Outside libraries, all from Debian's packages (./run installs what is missing).
find_package(Threads REQUIRED)

# The plug-in ships as one file: TinyXML, libpng and zlib come from Debian's static libraries
# (position independent code), so quillon.so needs nothing beyond the C and C++ run-time.
# libpng16.a reads the C library's `stderr` directly (its default warning printer), which a shared
# object cannot link; a copy of the archive made here reads it through `quillon_png_stderr`
# (platform/gfx/PngDump.cpp) instead. The target keeps the name FindPNG gives, so every user of
# PNG::PNG links the static copy.
find_path(PNG_INCLUDE_DIR png.h REQUIRED)
find_library(PNG_STATIC_LIBRARY NAMES libpng16.a REQUIRED)
find_library(ZLIB_STATIC_LIBRARY NAMES libz.a REQUIRED)
set(QUILLON_PNG_ARCHIVE ${PROJECT_BINARY_DIR}/libpng16-quillon.a)
if(${PNG_STATIC_LIBRARY} IS_NEWER_THAN ${QUILLON_PNG_ARCHIVE})
  execute_process(COMMAND ${CMAKE_OBJCOPY} --redefine-sym stderr=quillon_png_stderr ${PNG_STATIC_LIBRARY}
    ${QUILLON_PNG_ARCHIVE} RESULT_VARIABLE png_copied)
  if(NOT png_copied EQUAL 0)
    message(FATAL_ERROR "Could not copy ${PNG_STATIC_LIBRARY} to ${QUILLON_PNG_ARCHIVE}")
  endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PNG_STATIC_LIBRARY})
add_library(PNG::PNG STATIC IMPORTED)
set_target_properties(PNG::PNG PROPERTIES IMPORTED_LOCATION ${QUILLON_PNG_ARCHIVE}
  INTERFACE_INCLUDE_DIRECTORIES ${PNG_INCLUDE_DIR} INTERFACE_LINK_LIBRARIES "${ZLIB_STATIC_LIBRARY};m")
# Text on the panel: glyphs from FreeType and right-to-left runs ordered by FriBidi, both linked
# in from Debian's static libraries (FreeType with the decoders it was built with), and faces
# found through fontconfig, loaded from the system.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QuillonFontconfig REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(QuillonFreetype REQUIRED freetype2)
pkg_check_modules(QuillonFribidi REQUIRED fribidi)
find_library(FREETYPE_STATIC_LIBRARY NAMES libfreetype.a REQUIRED)
find_library(BROTLIDEC_STATIC_LIBRARY NAMES libbrotlidec.a REQUIRED)
find_library(BROTLICOMMON_STATIC_LIBRARY NAMES libbrotlicommon.a REQUIRED)
find_library(FRIBIDI_STATIC_LIBRARY NAMES libfribidi.a REQUIRED)
add_library(quillon_fonts INTERFACE)
target_include_directories(quillon_fonts SYSTEM INTERFACE ${QuillonFreetype_INCLUDE_DIRS}
  ${QuillonFribidi_INCLUDE_DIRS})
target_link_libraries(quillon_fonts INTERFACE ${FREETYPE_STATIC_LIBRARY} PNG::PNG
  ${BROTLIDEC_STATIC_LIBRARY} ${BROTLICOMMON_STATIC_LIBRARY} ${FRIBIDI_STATIC_LIBRARY}
  PkgConfig::QuillonFontconfig)
# The editor's windows: Xlib, loaded from the system like the C library (every desktop has it).
find_package(X11 REQUIRED)
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_STATIC_LIBRARY NAMES libtinyxml.a REQUIRED)
add_library(quillon_tinyxml INTERFACE)
target_include_directories(quillon_tinyxml SYSTEM INTERFACE ${TINYXML_INCLUDE_DIR})
# Debian builds TinyXML with STL support; the headers must agree.
target_compile_definitions(quillon_tinyxml INTERFACE TIXML_USE_STL)
target_link_libraries(quillon_tinyxml INTERFACE ${TINYXML_STATIC_LIBRARY})

if(QUILLON_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QUILLON_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
