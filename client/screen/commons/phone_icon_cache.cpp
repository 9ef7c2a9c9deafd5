/*
 * Fetches phone icons by web address at most once each and keeps the decoded, resized pixmap per
 * address for the process. icon answers from icons_, or starts one background fetch tracked in
 * loading_; when that fetch ends its pixmap, possibly null, is stored and loaded is emitted.
 */
#include "screen/commons/phone_icon_cache.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/http.h"
#include "commons/network/request/http_failure.h"
#include "screen/commons/bounded_picture.h"

#include <QUrl>

namespace {

QPixmap decoded(const QByteArray& bytes) {
    const QImage image = boundedPicture(bytes, PhoneIconCache::maxBytes, PhoneIconCache::maxSide);
    if (image.isNull()) return {};
    // Scaled to 36 pixels high, keeping the aspect ratio.
    return QPixmap::fromImage(image.scaledToHeight(PhoneIconCache::height, Qt::SmoothTransformation));
}

QCoro::Task<QPixmap> fetchIcon(QString address) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // No host, or a scheme other than http or https, gives a null pixmap without any request.
    if (url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return QPixmap();
    try {
        auto fetch = Http::_instance().fetch(url);
        const FetchedBody body = co_await std::move(fetch);
        if (body.status == 200) co_return decoded(body.body);
    } catch (const HttpFailure&) {
    }
    co_return QPixmap();
}

}  // namespace

PhoneIconCache& PhoneIconCache::instance() {
    static PhoneIconCache* cache = new PhoneIconCache();  // outlives every view that paints from it
    return *cache;
}

std::optional<QPixmap> PhoneIconCache::icon(const QString& address) {
    if (const auto at = icons_.constFind(address); at != icons_.constEnd()) return *at;
    // Already loading: a second ask neither starts another fetch nor waits for it.
    if (loading_.contains(address)) return std::nullopt;
    loading_.insert(address);
    spawn(this, [](PhoneIconCache* self, QString address) -> QCoro::Task<> {
        auto fetch = fetchIcon(address);
        const QPixmap picture = co_await std::move(fetch);
        // Cleared and stored before the signal, so a slot reacting to loaded finds the icon in
        // place.
        self->loading_.remove(address);
        self->icons_.insert(address, picture);
        Q_EMIT self->loaded(address);
    }(this, address));
    return std::nullopt;
}
