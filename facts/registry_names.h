// The registry names that the drivers, the library and the host share, all under
// HKEY_LOCAL_MACHINE: where the 9x driver reads how many drives to make, and where the NT driver
// reads the letters of its drives. Constants only, so the driver module compiles them in.
#pragma once

namespace grelm::platform {

inline constexpr char kDriverSettingsKey[] = "Software\\Tessal\\GrelmCD";
inline constexpr char kDrivesWantedValue[] = "NumDLWanted";  // REG_DWORD, 1 to 23
inline constexpr char kNtDriverParametersKey[] =
    "System\\CurrentControlSet\\Services\\GrelmNT\\Parameters";
inline constexpr char kAssignedLettersValue[] = "AssignedDL";  // REG_SZ, one letter per drive

}  // namespace grelm::platform
