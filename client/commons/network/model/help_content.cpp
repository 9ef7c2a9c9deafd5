/*
 * Binds help categories and their articles to the keys title and contentUrl. A category also reads
 * childHelps as a list, through the same article binding.
 */
#include "commons/network/model/help_content.h"

template <class Self, class Io>
void HelpArticle::fields(Self& r, Io& io) {
    io.textIfText("title", r.title);
    io.textIfText("contentUrl", r.contentUrl);
}

template <class Self, class Io>
void HelpCategory::fields(Self& r, Io& io) {
    io.textIfText("title", r.title);
    io.textIfText("contentUrl", r.contentUrl);
    io.list("childHelps", r.childHelps);
}

TLR_RECORD_IO_CONVERTING_JSON(HelpArticle)
TLR_RECORD_IO_CONVERTING_JSON(HelpCategory)
