#include "provider/home_page_notifier.h"

void HomePageNotifier::switchActivePage(qint64 page) {
    if (page == 1) clearCloudSelection_();
    setState({page}, /*republish=*/true);
}
