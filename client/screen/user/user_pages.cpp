/*
 * Gathers the registration handles of the user-area plugs into one vector; the caller must keep
 * that vector alive for the pages to stay plugged.
 */
#include "screen/user/user_pages.h"

#include "commons/state/state_container.h"
#include "provider/user_center_plugs.h"
#include "screen/user/customer_screen.h"
#include "screen/user/hosts_management.h"
#include "screen/user/log_events_page.h"
#include "screen/user/message_center_dialog.h"

namespace user_pages {

std::vector<Registration> install(StateContainer& container) {
    std::vector<Registration> plugged;
    plugged.push_back(customer_page::install(container));
    plugged.push_back(message_center::plug(container));
    auto& userCenter = container.get<UserCenterPlugs>();
    plugged.push_back(
        userCenter.logEventsPage.plug([](QWidget* parent) -> QWidget* { return new LogEventsPage(parent); }));
    plugged.push_back(userCenter.hostsManagement.plug(
        [&container](QWidget* parent) -> QWidget* { return new HostsManagement(container, parent); }));
    return plugged;
}

}  // namespace user_pages
