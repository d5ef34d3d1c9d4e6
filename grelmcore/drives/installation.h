// Installing and removing the virtual drive driver of each platform. Every step runs whether
// or not the one before it worked, and each step that fails says so in the list of failures.
#pragma once

#include <string>
#include <vector>

namespace grelm::drives {

enum class InstallAction { Install, Remove };

// What failed, one line per step in words for the user (what and why); empty when all worked.
using InstallFailures = std::vector<std::string>;

// Windows 9x: GRELM98.PDR into WINDOWS\SYSTEM\IOSUBSYS and GRELM98.INF into WINDOWS\INF (or
// both deleted there), then "regedit /s GRELM98.REG" from the program folder, in both cases;
// installing also puts the system's ASPI module in WINDOWS\SYSTEM, and removing leaves it.
void set_up_win9x_driver(InstallAction action, InstallFailures& failures);

// Windows NT: GRELMNT.SYS into WINDOWS\SYSTEM32\DRIVERS (or deleted there), an existing service
// GRELMNT deleted, and on install the service created anew.
void set_up_nt_driver(InstallAction action, InstallFailures& failures);

// The driver of the library's platform; gm_install and gm_uninstall answer 1 when this is empty.
InstallFailures set_up_driver(InstallAction action);

}  // namespace grelm::drives
