// program_layout_probe NAME: prints whether the program runs installed and where the shipped
// file NAME is found, as the suite's programs see it from wherever the probe is copied.
#include <cstdio>

#include "platform/program_folder.h"
#include "platform/system_files.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::printf("installed %d\n%s\n", grelm::platform::runs_installed() ? 1 : 0,
              grelm::platform::shipped_file(argv[1]).c_str());
  return 0;
}
