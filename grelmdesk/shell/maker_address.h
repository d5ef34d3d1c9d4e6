// The maker's web address, shown in the status bar and the About box.
#pragma once

namespace grelmdesk {

inline constexpr char kMakerAddress[] = "https://grelmcd.tessal.example/";

}  // namespace grelmdesk
