#include "answer.h"
#include "handlers.h"
#include "routes.h"
#include "standin_state.h"

namespace standin {

void registerUserHandlers(Routes& routes) {
    // Area "version": the release records {now, min} of the desktop client.
    routes.on("GET", "/api/getVersion", [](const Request&, StandinState& state) {
        Json releases = state.area("version");
        return ok(releases.is_object() ? releases : Json::object());
    });
}

}  // namespace standin
