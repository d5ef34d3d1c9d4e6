// Installing and removing the virtual drive driver of each platform. Every step runs whether
// or not the one before it worked.
#pragma once

namespace grelm::drives {

enum class InstallAction { Install, Remove };

// Windows 9x: GRELM98.PDR into WINDOWS\SYSTEM\IOSUBSYS and GRELM98.INF into WINDOWS\INF (or
// both deleted there), then "regedit /s GRELM98.REG" from the program folder, in both cases;
// installing also puts the system's ASPI module in WINDOWS\SYSTEM, and removing leaves it.
void set_up_win9x_driver(InstallAction action);

// Windows NT: GRELMNT.SYS into WINDOWS\SYSTEM32\DRIVERS (or deleted there), an existing service
// GRELMNT deleted, and on install the service created anew.
void set_up_nt_driver(InstallAction action);

}  // namespace grelm::drives
