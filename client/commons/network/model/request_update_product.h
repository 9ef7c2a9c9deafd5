#pragma once

#include "commons/json/json_kind.h"

// Renames one phone; sent as query parameters of the transport's PUT.
struct RequestUpdateProduct {
    QString id;
    QString name;

    Json toJson() const { return Json{{"id", json_kind::toStd(id)}, {"name", json_kind::toStd(name)}}; }
};
