#include "commons/native/texture_frame_source.h"

TextureFrameSource& TextureFrameSource::instance() {
    static TextureFrameSource* source = new TextureFrameSource();  // outlives every tile that reads it
    return *source;
}

TextureFrameSource::TextureFrameSource() {
    becomeFrameSink();
}

void TextureFrameSource::publishFrame(qint64 textureId, const QImage& frame) {
    frames_.insert(textureId, frame);
    emit frameAvailable(textureId);
}

void TextureFrameSource::releaseTexture(qint64 textureId) {
    if (frames_.remove(textureId) > 0) emit textureReleased(textureId);
}
