#pragma once

#include "commons/json/record_io.h"

#include <QStringList>

// Renames phones to `name` followed by a serial number from `initialSize`, zero-padded by the service to
// `serialNumberDigit` digits.
struct RequestBathRename {
    QStringList upIds;
    QString name;
    qint64 initialSize = 1;
    qint64 serialNumberDigit = 1;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textList("upIds", r.upIds);
        io.text("name", r.name);
        io.integer("initialSize", r.initialSize);
        io.integer("serialNumberDigit", r.serialNumberDigit);
    }
    Json toJson() const { return record_io::write(*this); }
};
