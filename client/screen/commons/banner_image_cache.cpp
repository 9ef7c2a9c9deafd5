/*
 * Loads pictures by address through the shared Http client and keeps decoded ones in a hash, each
 * stamped by a use counter for least-recently-used eviction. image() first answers from that hash,
 * then joins a fetch already running for the same address through its QFuture, and only otherwise
 * fetches itself, publishing its result through a QPromise so that joined requests receive the
 * same picture. deliver() wraps image() in a task that calls back only while its receiver exists.
 * One process-wide instance is built on first use.
 */
#include "screen/commons/banner_image_cache.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/request/http.h"
#include "screen/commons/bounded_picture.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QUrl>

namespace {

// Applies the class limits: more than 8 MiB of bytes, or a side over 4096, gives a null image.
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
              // The QPointer turns null if the receiver is destroyed during the fetch, and the
              // callback is then skipped.
              if (target && !picture.isNull()) then(picture);
          }(this, receiver, std::move(url), std::move(apply)));
}

BannerImageCache& BannerImageCache::instance() {
    static BannerImageCache cache;
    return cache;
}

QCoro::Task<QImage> BannerImageCache::image(QString url) {
    // A hit takes the next clock value, making this entry the last to be evicted.
    if (auto found = images_.find(url); found != images_.end()) {
        found->lastUse = ++clock_;
        // A copy: the task's return moves from what it is given, which would empty the kept picture.
        QImage kept = found->image;
        co_return kept;
    }
    // A second request for an address already in flight awaits the first request's future instead
    // of fetching again.
    if (const auto running = pending_.constFind(url); running != pending_.constEnd()) {
        const QFuture<QImage> shared = *running;
        co_return co_await shared;
    }
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    // An address without a host, or with any scheme but http or https, returns null at once,
    // without being recorded as pending or kept.
    if (address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return QImage();

    // The future is registered before the first await, so requests arriving during the fetch find
    // it.
    QPromise<QImage> promise;
    promise.start();
    pending_.insert(url, promise.future());
    QImage picture;
    try {
        auto fetch = Http::_instance().fetch(address);
        const FetchedBody answer = co_await std::move(fetch);
        // Any status but 200 leaves the picture null.
        if (answer.status == 200) picture = decoded(answer.body);
    } catch (const std::exception&) {
        TlrLogs::warn(QStringLiteral("A picture could not be loaded."), QStringLiteral("picture"));
    }
    // Only good pictures are kept, so a failed one is tried again on the next rebuild.
    if (!picture.isNull()) keep(url, picture);
    // The pending entry is removed before waiting requests get the result, so a later request
    // reads the kept picture or fetches anew.
    pending_.remove(url);
    promise.addResult(picture);
    promise.finish();
    co_return picture;
}

void BannerImageCache::keep(const QString& url, const QImage& picture) {
    const qint64 size = picture.sizeInBytes();
    // A picture larger than the whole budget is never kept and is fetched again on every request.
    if (size > budget_) return;
    // Each pass scans for the smallest lastUse and evicts it until the new picture fits. For
    // example, with a 64 MiB budget, 60 MiB used and a new 10 MiB picture, entries go until at
    // most 54 MiB remain.
    while (used_ + size > budget_ && !images_.isEmpty()) {
        auto oldest = images_.begin();
        for (auto it = images_.begin(); it != images_.end(); ++it) {
            if (it->lastUse < oldest->lastUse) oldest = it;
        }
        used_ -= oldest->image.sizeInBytes();
        images_.erase(oldest);
    }
    images_.insert(url, Kept{picture, ++clock_});
    used_ += size;
}
