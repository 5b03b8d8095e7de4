# Outside libraries, all from Debian's packages (./run installs what is missing).
find_package(Threads REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)

find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)
add_library(quillon_tinyxml INTERFACE)
target_include_directories(quillon_tinyxml SYSTEM INTERFACE ${TINYXML_INCLUDE_DIR})
# Debian builds TinyXML with STL support; the headers must agree.
target_compile_definitions(quillon_tinyxml INTERFACE TIXML_USE_STL)
target_link_libraries(quillon_tinyxml INTERFACE ${TINYXML_LIBRARY})

if(QUILLON_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QUILLON_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
