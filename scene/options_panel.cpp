// First cut, to be replaced by the options panel work: checks the version and offers no
// panel, no modal options and no commands.
#include "scene/options_panel.h"

namespace horizel {

int activateInterface(int version, GlobalFunc * /*global*/, void *local, void * /*serverData*/) {
  if (version != LWVOLUMETRIC_VERSION) return AFUNC_BADVERSION;
  auto *ui = static_cast<LWInterface *>(local);
  if (ui) {
    ui->panel = nullptr;
    ui->options = nullptr;
    ui->command = nullptr;
  }
  return AFUNC_OK;
}

}  // namespace horizel
