#include "screen/user/user_pages.h"

#include "screen/customer/customer_screen.h"
#include "screen/user/message_center_dialog.h"

namespace user_pages {

std::vector<Registration> install(StateContainer& container) {
    std::vector<Registration> plugged;
    plugged.push_back(customer_page::install(container));
    plugged.push_back(message_center::plug(container));
    return plugged;
}

}  // namespace user_pages
