// The CD access layer starts when the library is loaded into a process and stops when it is
// unloaded. A start that fails leaves the layer without a section, and every command fails.
// The start asks for the library's platform, which is decided on its first use.
#include "grelmcore/cdaccess/cd_layer.h"

namespace grelm::cd {
namespace {

struct LayerLifetime {
  LayerLifetime() { CdLayer::instance().start(); }
  ~LayerLifetime() { CdLayer::instance().stop(); }
};

const LayerLifetime kLayerLifetime;

}  // namespace
}  // namespace grelm::cd
