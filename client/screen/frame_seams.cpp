/*
 * Looks up FramePlugs in the global container and, only when its login-dialog plug is set, returns
 * a callable that opens it; otherwise it returns an empty function.
 */
#include "screen/frame_seams.h"

#include "commons/global.h"
#include "commons/state/state_container.h"
#include "provider/frame_plugs.h"

namespace frame_seams {

std::function<void()> openLoginDialog() {
    StateContainer* ref = Global::ref;
    FramePlugs* plugs = ref ? ref->find<FramePlugs>() : nullptr;
    if (!plugs || !plugs->openLoginDialog.isPlugged()) return {};
    return [plugs] { plugs->openLoginDialog(); };
}

}  // namespace frame_seams
