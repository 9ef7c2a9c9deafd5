#include "provider/home_page_notifier.h"

std::function<void()>& HomePageNotifier::clearCloudSelection() {
    static std::function<void()> clear;
    return clear;
}

void HomePageNotifier::switchActivePage(qint64 page) {
    if (page == 1 && clearCloudSelection()) clearCloudSelection()();
    setState({page}, /*republish=*/true);
}
