#include "commons/state/state_container.h"

StateContainer::~StateContainer() {
    // Later holders may hold on to earlier ones: tear down in reverse order of creation.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) holders_.erase(*it);
}
