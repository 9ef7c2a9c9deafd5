#pragma once

#include "commons/json/record_io.h"

// Renames one phone; sent as query parameters of the transport's PUT.
struct RequestUpdateProduct {
    QString id;
    QString name;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("id", r.id);
        io.text("name", r.name);
    }
    Json toJson() const { return record_io::write(*this); }
};
