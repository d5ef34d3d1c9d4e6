// The registry names that the drivers, the library and the host share, all under
// HKEY_LOCAL_MACHINE: where the 9x driver reads how many drives to make, the NT driver's service,
// and where the NT driver reads the letters of its drives. Constants only, so the driver module
// compiles them in. Then the keys of the played machine's own settings, which only the platform
// layer reads and writes.
#pragma once

#include <string_view>

namespace grelm::platform {

inline constexpr char kDriverSettingsKey[] = "Software\\Tessal\\GrelmCD";
inline constexpr char kDrivesWantedValue[] = "NumDLWanted";  // REG_DWORD, 1 to 23
// The service that installing for NT creates and the host looks for before it plays the driver.
inline constexpr char kNtServiceName[] = "GRELMNT";
// The parameters under the service's key, which this spelling names too: registry names compare
// without regard to case.
inline constexpr char kNtDriverParametersKey[] =
    "System\\CurrentControlSet\\Services\\GrelmNT\\Parameters";
inline constexpr char kAssignedLettersValue[] = "AssignedDL";  // REG_SZ, one letter per drive

// "System\GrelmCD": the platform identity and the shell switch are its values; the drive-letter
// table, the drives' mounts and the images the drives hold and get again are its subkeys.
inline constexpr std::string_view kMachineSettingsKey = "System\\GrelmCD";
inline constexpr std::string_view kDriveLettersKey = "System\\GrelmCD\\DriveLetters";
inline constexpr std::string_view kDriveMountsKey = "System\\GrelmCD\\DriveMounts";
inline constexpr std::string_view kInsertedImagesKey = "System\\GrelmCD\\InsertedImages";
inline constexpr std::string_view kRememberedImagesKey = "System\\GrelmCD\\RememberedImages";
inline constexpr std::string_view kReinsertRefusalsKey = "System\\GrelmCD\\ReinsertRefusals";

}  // namespace grelm::platform
