#include "screen/commons/banner_image_cache.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/request/http.h"
#include "screen/commons/bounded_picture.h"

#include <QPointer>
#include <QUrl>

namespace {

QImage decoded(const QByteArray& bytes) {
    return boundedPicture(bytes, BannerImageCache::maxBytes, BannerImageCache::maxSide);
}

}  // namespace

void BannerImageCache::deliver(QObject* receiver, QString url, std::function<void(const QImage&)> apply) {
    spawn(receiver,
          [](BannerImageCache* cache, QPointer<QObject> target, QString address,
             std::function<void(const QImage&)> then) -> QCoro::Task<> {
              auto load = cache->image(std::move(address));
              const QImage picture = co_await std::move(load);
              if (target && !picture.isNull()) then(picture);
          }(this, receiver, std::move(url), std::move(apply)));
}

BannerImageCache& BannerImageCache::instance() {
    static BannerImageCache cache;
    return cache;
}

QCoro::Task<QImage> BannerImageCache::image(QString url) {
    if (const auto found = images_.constFind(url); found != images_.constEnd()) co_return *found;
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return QImage();
    QImage picture;
    try {
        auto fetch = Http::_instance().fetch(address);
        const FetchedBody answer = co_await std::move(fetch);
        if (answer.status == 200) picture = decoded(answer.body);
    } catch (const std::exception&) {
        TlrLogs::warn(QStringLiteral("A picture could not be loaded."), QStringLiteral("picture"));
        co_return QImage();
    }
    // Only good pictures are kept, so a failed one is tried again on the next rebuild.
    if (!picture.isNull()) instance().images_.insert(url, picture);
    co_return picture;
}
