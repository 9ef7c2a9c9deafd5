#include "handlers.h"

namespace standin {

void registerAllHandlers(Routes& routes) {
    registerUserHandlers(routes);
}

}  // namespace standin
