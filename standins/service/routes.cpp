/*
 * Keeps exact routes in a map keyed by method and raw path, and prefix routes in a list ordered
 * longest first. This lets find try the exact map once and then take the first prefix that fits.
 */
#include "routes.h"

#include <algorithm>

namespace standin {

void Routes::on(const std::string& method, const std::string& path, Handler handler) {
    exact_[{method, path}] = std::move(handler);
}

void Routes::onPrefix(const std::string& method, const std::string& prefix, Handler handler) {
    Key key{method, prefix};
    auto same =
        std::find_if(prefixes_.begin(), prefixes_.end(), [&](const auto& p) { return p.first == key; });
    if (same != prefixes_.end()) {
        same->second = std::move(handler);
        return;
    }
    // Inserts before the first strictly shorter prefix: with "/a/" present, "/a/b/" goes ahead of
    // it, and prefixes of equal length stay in registration order.
    auto pos = std::find_if(prefixes_.begin(), prefixes_.end(),
                            [&](const auto& p) { return p.first.second.size() < prefix.size(); });
    prefixes_.insert(pos, {std::move(key), std::move(handler)});
}

std::optional<Routes::Match> Routes::find(const std::string& method, const std::string& path) const {
    if (auto it = exact_.find({method, path}); it != exact_.end()) return Match{it->second, {}};
    for (const auto& [key, handler] : prefixes_) {
        // The path must be strictly longer than the prefix, so the rest handed to the handler is
        // never empty.
        if (key.first == method && path.size() > key.second.size() && path.starts_with(key.second)) {
            return Match{handler, path.substr(key.second.size())};
        }
    }
    return std::nullopt;
}

bool Routes::knowsPath(const std::string& path) const {
    for (const auto& [key, handler] : exact_) {
        if (key.second == path) return true;
    }
    return std::any_of(prefixes_.begin(), prefixes_.end(), [&](const auto& p) {
        return path.size() > p.first.second.size() && path.starts_with(p.first.second);
    });
}

}  // namespace standin
