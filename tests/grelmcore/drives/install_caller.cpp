// A program that installs or removes the driver, copied by the tests into a program folder of
// their own: gm_install and gm_uninstall take the driver files from the caller's folder.
#include <cstdio>
#include <string_view>

#include "grelmcore/grelmcore.h"

int main(int argc, char** argv) {
  const std::string_view action = argc == 2 ? argv[1] : "";
  if (action != "install" && action != "uninstall") {
    std::fputs("Usage: install_caller install|uninstall\n", stderr);
    return 2;
  }
  return (action == "install" ? gm_install() : gm_uninstall()) == 1 ? 0 : 1;
}
