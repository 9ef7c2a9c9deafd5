/*
 * Registers every endpoint family on the given route table by calling each family's registration
 * function once, in a fixed order.
 */
#include "handlers.h"

namespace standin {

void registerAllHandlers(Routes& routes) {
    registerUserHandlers(routes);
    registerShopHandlers(routes);
    registerOrderHandlers(routes);
    registerDeviceListHandlers(routes);
    registerGrantHandlers(routes);
    registerPhoneSettingsHandlers(routes);
    registerPhoneCommandHandlers(routes);
    registerProxyHandlers(routes);
    registerNoticeHandlers(routes);
    registerCloudHandlers(routes);
}

}  // namespace standin
