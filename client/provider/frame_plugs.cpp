/*
 * Creates one empty, index-named page-builder plug point per home page.
 */
#include "provider/frame_plugs.h"

FramePlugs::FramePlugs(StateContainer&) {
    for (std::size_t i = 0; i < pageBuilders_.size(); ++i) {
        pageBuilders_[i] = std::make_unique<PlugPoint<PageBuilder>>(QStringLiteral("Home page %1").arg(i));
    }
}
