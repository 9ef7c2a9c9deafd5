#pragma once

#include "commons/json/record_io.h"

#include <QList>

// One article of a help category. Only text values count: anything else reads as none.
struct HelpArticle {
    std::optional<QString> title, contentUrl;

    TLR_RECORD_IO_MEMBERS(HelpArticle)
};

// One help category of the customer page, with its articles.
struct HelpCategory {
    std::optional<QString> title, contentUrl;
    std::optional<QList<HelpArticle>> childHelps;

    TLR_RECORD_IO_MEMBERS(HelpCategory)
};
