#include "host/standard_services.h"

namespace horizel::host {

// Not yet offered: the registry answers null for this service until it is written.
void registerVParmService(ServiceRegistry &) {}

}  // namespace horizel::host
