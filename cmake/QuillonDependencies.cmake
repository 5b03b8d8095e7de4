# Outside libraries, all from Debian's packages (./run installs what is missing).
find_package(Threads REQUIRED)

# The plug-in ships as one file where Debian allows: TinyXML comes from its static library (built
# position independent). Debian's libpng16.a is not position independent and cannot go into a
# shared object, so libpng (and zlib with it) stays a shared library.
find_package(PNG REQUIRED)
# Text on the panel: glyphs from FreeType, faces found through fontconfig.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QuillonFonts REQUIRED IMPORTED_TARGET freetype2 fontconfig)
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
