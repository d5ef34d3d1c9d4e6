// gm_make_folder_image: gm_mkisofs with the build options, the made-up Joliet names and the cause
// of a failure.
#include <string>

#include "grelmcore/common/reason_text.h"
#include "grelmcore/grelmcore_tools.h"
#include "grelmcore/imaging/isobuilder/mkisofs.h"

// Puts a C interface over make_folder_image: option flags become BuildOptions, the build runs
// inside answer_with_reason, and its outcome comes back as text, empty for success. Made-up Joliet
// names are reported after the image was made, so a failed build reports none. Their strings
// belong to the local report, so the callback must copy what it wants to keep.
int32_t gm_make_folder_image(const char* source, const char* image_path, const char* title,
                             const char* maker, const char* password, const char* volume_id,
                             GmProgressProc progress, int32_t compress,
                             const GmFolderImageOptions* options, GmJolietNameProc on_joliet_name,
                             void* context, char* reason, uint32_t reason_size) {
  return grelm::answer_with_reason(reason, reason_size, [&]() -> std::string {
    grelm::iso::BuildOptions build;
    if (options != nullptr) {
      build.keep_links = options->keep_links != 0;
      build.unix_modes = options->unix_modes != 0;
      build.unique_joliet = options->unique_joliet != 0;
    }
    grelm::iso::BuildReport report;
    std::string cause;
    if (!grelm::iso::make_folder_image(
            {source, image_path, title, maker, password, volume_id, progress, compress}, cause,
            build, &report)) {
      // A failure without a cause still needs words, because an empty answer is what success gives
      // below.
      return cause.empty() ? "the image was not made" : cause;
    }
    if (on_joliet_name != nullptr) {
      for (const grelm::iso::JolietRename& renamed : report.joliet_renames) {
        on_joliet_name(renamed.whole_path.c_str(), renamed.joliet_name.c_str(), context);
      }
    }
    return {};
  });
}
