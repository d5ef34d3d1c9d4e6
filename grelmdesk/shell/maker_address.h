// The maker's web address, shown in the status bar and the About box.
#ifndef GRELMDESK_SHELL_MAKER_ADDRESS_H
#define GRELMDESK_SHELL_MAKER_ADDRESS_H

namespace grelmdesk {

inline constexpr char kMakerAddress[] = "https://grelmcd.tessal.example/";

}  // namespace grelmdesk

#endif  // GRELMDESK_SHELL_MAKER_ADDRESS_H
