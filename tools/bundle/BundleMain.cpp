// quillon_bundle PLUGIN PROJECT OUT.so: writes OUT.so, a copy of PLUGIN carrying PROJECT.
// Prints nothing but errors; exits non-zero on failure.
#include <cstdio>
#include <string>

#include "tools/bundle/Bundler.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quillon_bundle PLUGIN PROJECT OUT.so\n");
    return 2;
  }
  std::string error;
  if (!quillon::tools::BundleProjectFile(argv[1], argv[2], argv[3], error)) {
    std::fprintf(stderr, "quillon_bundle: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
