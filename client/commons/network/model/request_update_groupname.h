#pragma once

#include "commons/json/record_io.h"

// Renames a group. The service keeps the group's place: "sort" always goes as null.
struct RequestUpdateGroupName {
    QString id;
    QString name;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("id", r.id);
        io.text("name", r.name);
        io.constant("sort", nullptr);
    }
    Json toJson() const { return record_io::write(*this); }
};
