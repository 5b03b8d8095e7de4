# Outside libraries, all from Debian's packages (./run installs what is missing).
find_package(Threads REQUIRED)

# The plug-in ships as one file: TinyXML, libpng and zlib come from their static libraries (built
# position independent by Debian), so quillon.so needs nothing beyond the C and C++ run-time.
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY NAMES libtinyxml.a REQUIRED)
add_library(quillon_tinyxml INTERFACE)
target_include_directories(quillon_tinyxml SYSTEM INTERFACE ${TINYXML_INCLUDE_DIR})
# Debian builds TinyXML with STL support; the headers must agree.
target_compile_definitions(quillon_tinyxml INTERFACE TIXML_USE_STL)
target_link_libraries(quillon_tinyxml INTERFACE ${TINYXML_LIBRARY})

find_path(PNG_INCLUDE_DIR png.h REQUIRED)
find_library(PNG_STATIC_LIBRARY NAMES libpng16.a libpng.a REQUIRED)
find_library(ZLIB_STATIC_LIBRARY NAMES libz.a REQUIRED)
add_library(quillon_png INTERFACE)
target_include_directories(quillon_png SYSTEM INTERFACE ${PNG_INCLUDE_DIR})
target_link_libraries(quillon_png INTERFACE ${PNG_STATIC_LIBRARY} ${ZLIB_STATIC_LIBRARY} m)

if(QUILLON_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QUILLON_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
