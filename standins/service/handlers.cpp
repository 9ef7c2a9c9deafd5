#include "handlers.h"

namespace standin {

void registerAllHandlers(Routes& routes) {
    registerUserHandlers(routes);
    registerShopHandlers(routes);
    registerOrderHandlers(routes);
    registerDeviceListHandlers(routes);
    registerGrantHandlers(routes);
}

}  // namespace standin
