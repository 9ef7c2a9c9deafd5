#pragma once

namespace standin {

class Routes;

// Every family of endpoints registers its handlers through one function, in a source file of its own
// (handlers_<family>.cpp). registerAllHandlers calls each; add a new family there.
void registerAllHandlers(Routes& routes);

void registerUserHandlers(Routes& routes);
void registerShopHandlers(Routes& routes);
void registerOrderHandlers(Routes& routes);
void registerDeviceListHandlers(Routes& routes);
void registerGrantHandlers(Routes& routes);
void registerPhoneSettingsHandlers(Routes& routes);
void registerPhoneCommandHandlers(Routes& routes);
void registerProxyHandlers(Routes& routes);
void registerNoticeHandlers(Routes& routes);
void registerCloudHandlers(Routes& routes);

}  // namespace standin
