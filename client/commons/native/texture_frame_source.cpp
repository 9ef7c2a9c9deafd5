/*
 * Keeps the newest frame of each texture and, for stopped textures, a half-size still counted
 * against an 8 MiB budget. stopped_ and stoppedBytes_ track those stills together, so each path
 * that replaces or removes a still first calls forgetStopped.
 */
#include "commons/native/texture_frame_source.h"

TextureFrameSource& TextureFrameSource::instance() {
    static TextureFrameSource* source = new TextureFrameSource();  // outlives every tile that reads it
    return *source;
}

TextureFrameSource::TextureFrameSource() {
    becomeFrameSink();
}

void TextureFrameSource::publishFrame(qint64 textureId, const QImage& frame) {
    forgetStopped(textureId);
    frames_.insert(textureId, frame);
    Q_EMIT frameAvailable(textureId);
}

void TextureFrameSource::textureStopped(qint64 textureId) {
    const auto found = frames_.find(textureId);
    if (found == frames_.end() || stopped_.contains(textureId)) return;
    // Half the size is enough for a paused tile's still picture.
    QImage still = found->scaled(found->size() / 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const qint64 bytes = still.sizeInBytes();
    // For example, a 2000×2000 ARGB32 frame of 16,000,000 bytes stops as a 1000×1000 still of
    // 4,000,000 bytes; two such stills fit the budget, and a third evicts the oldest.
    if (bytes > stoppedBudgetBytes) {
        releaseTexture(textureId);
        return;
    }
    *found = std::move(still);
    stopped_.append(textureId);
    stoppedBytes_ += bytes;
    while (stoppedBytes_ > stoppedBudgetBytes) releaseTexture(stopped_.first());
}

void TextureFrameSource::releaseTexture(qint64 textureId) {
    forgetStopped(textureId);
    if (frames_.remove(textureId) > 0) Q_EMIT textureReleased(textureId);
}

void TextureFrameSource::forgetStopped(qint64 textureId) {
    if (!stopped_.removeOne(textureId)) return;
    stoppedBytes_ -= frames_.value(textureId).sizeInBytes();
}
