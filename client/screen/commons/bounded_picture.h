#pragma once

#include <QByteArray>
#include <QImage>

// A picture fetched from an address, decoded only when its bytes and its sides stay within the limits;
// a null image otherwise or when it is not a picture at all.
QImage boundedPicture(const QByteArray& bytes, qint64 maxBytes, int maxSide);
