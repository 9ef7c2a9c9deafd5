#include "provider/home_page_notifier.h"

std::function<void()>& HomePageNotifier::clearCloudSelection() {
    static std::function<void()> clear;
    return clear;
}

void HomePageNotifier::switchActivePage(HomePage page) {
    if (page == HomePage::cloudDisk && clearCloudSelection()) clearCloudSelection()();
    setState({page}, /*republish=*/true);
}
