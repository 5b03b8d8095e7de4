// quillon_demo_project OUT: writes the demo project (DemoProject.h), for ./run demo to bundle and
// play notes through.
#include <cstdio>
#include <fstream>

#include "tools/demo/DemoProject.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillon_demo_project OUT\n");
    return 2;
  }
  const std::vector<std::uint8_t> project = quillon::demo::WriteDemoProject();
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(project.data()),
             static_cast<std::streamsize>(project.size()));
  if (!file) {
    std::fprintf(stderr, "quillon_demo_project: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
