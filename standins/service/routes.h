#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "answer.h"
#include "request.h"

namespace standin {

class StandinState;

using Handler = std::function<Answer(const Request&, StandinState&)>;

// The routing table. Paths are matched as exact raw texts ("/api//user/login/device/remove" and
// "/api/mobileGroup/remove/" are distinct from their tidied forms). A prefix route catches paths that carry a
// trailing segment as a parameter; the rest after the prefix reaches the handler as Request::pathRest.
// An exact route wins over a prefix route; among prefixes the longest wins. Registering a route again
// replaces the earlier handler.
class Routes {
  public:
    void on(const std::string& method, const std::string& path, Handler handler);
    void onPrefix(const std::string& method, const std::string& prefix, Handler handler);

    struct Match {
        Handler handler;
        std::string rest;  // raw, still percent-encoded
    };
    std::optional<Match> find(const std::string& method, const std::string& path) const;
    // Whether any method has a route for the path (to tell 405 from 404).
    bool knowsPath(const std::string& path) const;

  private:
    using Key = std::pair<std::string, std::string>;  // method, path or prefix
    std::map<Key, Handler> exact_;
    std::vector<std::pair<Key, Handler>> prefixes_;  // longest prefix first
};

}  // namespace standin
