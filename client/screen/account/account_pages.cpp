/*
 * Plugs the registration and second-verification page factories into the container's AccountPages
 * and returns the registration handles. Both factories capture the container by reference, so the
 * container must outlive the handles.
 */
#include "screen/account/account_pages.h"

#include "commons/state/state_container.h"
#include "screen/account/account_correlation_dialog.h"
#include "screen/account/account_register.h"
#include "screen/account/account_second_verify.h"

namespace account_dialogs {

std::vector<Registration> plugAccountPages(StateContainer& container) {
    AccountPages& pages = container.get<AccountPages>();
    std::vector<Registration> plugs;
    plugs.push_back(
        pages.registerPage.plug([&container]() -> QWidget* { return new AccountRegister(container); }));
    plugs.push_back(pages.secondVerifyPage.plug([&container](SecondVerifyOrder order) -> QWidget* {
        return new AccountSecondVerify(container, std::move(order));
    }));
    return plugs;
}

}  // namespace account_dialogs
