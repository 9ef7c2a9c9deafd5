#include "commons/network/request/page_fetch.h"

#include "commons/network/request/http.h"

namespace methods {

QCoro::Task<QString> fetchHtmlFromUrl(QString address) {
    std::optional<QString> failure;
    FetchedBody page;
    try {
        page = co_await Http::_instance().fetch(QUrl(address));
    } catch (const HttpFailure& e) {
        // The client's words for the failure: never the address nor its query.
        failure = e.appException().toString();
    }
    if (failure) throw std::runtime_error(failure->toStdString());
    if (page.status != 200) throw std::runtime_error("加载失败");
    co_return QString::fromUtf8(page.body);
}

}  // namespace methods
