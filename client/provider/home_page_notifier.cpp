/*
 * Opening the cloud disk clears its selection before publishing the page.
 */
#include "provider/home_page_notifier.h"

void HomePageNotifier::switchActivePage(HomePage page) {
    if (page == HomePage::cloudDisk) clearCloudSelection_();
    setState({page}, /*republish=*/true);
}
