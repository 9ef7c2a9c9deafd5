/*
 * Serves the shop catalogue from the state's "goods" area in two shapes, and draws the catalogue's
 * pictures as SVG. Both catalogue handlers pass a copy of the area through filteredCatalogue,
 * which walks lines, their spus, their categories and each skuList, and applies a keep test and an
 * adjust step to every offer. The result then goes through withPictures, which rewrites every
 * picture path under kPicturePrefix into an absolute URL on the Host the request named. The
 * purchase routes keep every offer and clear its ladderVOList, while the bulk routes keep only
 * offers with a non-empty ladderVOList. Requests for those picture URLs come back to
 * cataloguePicture, which picks a drawing by the prefix of the name.
 */
#include "answer.h"
#include "handlers.h"
#include "routes.h"
#include "shop_data.h"
#include "standin_state.h"

#include <cctype>
#include <string>

namespace standin {

namespace {

// An offer counts as bulk only if ladderVOList is present, is an array and holds at least one
// entry; null, an object or an empty array all fail.
bool hasLadders(const Json& sku) {
    auto it = sku.find("ladderVOList");
    return it != sku.end() && it->is_array() && !it->empty();
}

// Keeps the offers that pass `keep` (after `adjust`); with `prune`, only the models, series and lines that
// still hold one, else every model, series and line as the data has it (a series without models too).
template <class Keep, class Adjust>
Json filteredCatalogue(const Json& goods, Keep keep, Adjust adjust, bool prune = true) {
    // Each level is taken by value, so the stored area is never changed here; a goods value that
    // is not an array yields an empty list.
    Json lines = Json::array();
    if (!goods.is_array()) return lines;
    for (Json line : goods) {
        Json spus = Json::array();
        for (Json spu : line.value("spus", Json::array())) {
            // Without pruning, a series that has no categories key passes through untouched and
            // does not gain an empty categories array.
            if (!prune && !spu.contains("categories")) {
                spus.push_back(std::move(spu));
                continue;
            }
            Json categories = Json::array();
            for (Json category : spu.value("categories", Json::array())) {
                Json skus = Json::array();
                for (Json sku : category.value("skuList", Json::array())) {
                    // keep sees the offer before adjust runs, so a test on ladderVOList reads the
                    // stored value even when adjust later clears it.
                    if (!keep(sku)) continue;
                    adjust(sku);
                    skus.push_back(std::move(sku));
                }
                // Emptiness propagates upward when pruning: a category with no kept offers is
                // dropped, then a series with no categories left, then a line with no series left.
                if (prune && skus.empty()) continue;
                category["skuList"] = std::move(skus);
                categories.push_back(std::move(category));
            }
            if (prune && categories.empty()) continue;
            spu["categories"] = std::move(categories);
            spus.push_back(std::move(spu));
        }
        if (prune && spus.empty()) continue;
        line["spus"] = std::move(spus);
        lines.push_back(std::move(line));
    }
    return lines;
}

// Picture paths in the fixtures start with this prefix, and the same prefix is routed to
// cataloguePicture.
const std::string kPicturePrefix = "/shop_pictures/";

// Pictures the fixtures name by a path of this stand-in are addressed on the host the client called.
void servePicture(Json& record, const char* key, const std::string& host) {
    auto it = record.find(key);
    if (it != record.end() && it->is_string() && it->get<std::string>().rfind(kPicturePrefix, 0) == 0)
        *it = "http://" + host + it->get<std::string>();
}

void servePictures(Json& list, const char* key, const std::string& host) {
    // A list that is not an array, such as a missing games or param key, and entries that are not
    // objects are skipped.
    if (!list.is_array()) return;
    for (Json& record : list)
        if (record.is_object()) servePicture(record, key, host);
}

// An activity of the fixtures without dates runs now, over whole days.
void runActivity(Json& sku) {
    // A missing activity, or one that is not an object, is left alone; dates already set in the
    // data are kept, and only absent ones are filled.
    auto it = sku.find("goodsSkuActivity");
    if (it == sku.end() || !it->is_object()) return;
    // The offsets -1 and 31 go to shop::dayText so that the window lies around the day of the
    // request.
    if (!it->contains("buyPcStartDate")) (*it)["buyPcStartDate"] = shop::dayText(-1);
    if (!it->contains("buyPcEndDate")) (*it)["buyPcEndDate"] = shop::dayText(31);
}

// Works on the copy passed in and returns it, so rewriting through operator[] never reaches the
// stored goods area.
Json withPictures(Json lines, const std::string& host) {
    for (Json& line : lines) {
        servePicture(line, "sloganPc", host);
        for (Json& spu : line["spus"]) {
            servePicture(spu, "backgroundImgUrl", host);
            servePictures(spu["games"], "coverUrl", host);
            servePictures(spu["param"], "url", host);
            if (!spu["categories"].is_array()) continue;
            for (Json& category : spu["categories"]) {
                servePicture(category, "slogan", host);
                servePictures(category["games"], "coverUrl", host);
                servePictures(category["param"], "url", host);
            }
        }
    }
    return lines;
}

std::string hostOf(const Request& request) {
    return request.header("Host").value_or("127.0.0.1");
}

// The purchase and renewal pages get the whole catalogue, without quantity steps.
Answer singleCatalogue(const Request& request, StandinState& state) {
    // prune is false here, so empty categories and series stay as the data has them; every offer
    // is kept, its ladderVOList is set to null and its activity dates are filled.
    return ok(withPictures(filteredCatalogue(
                               state.area("goods"), [](const Json&) { return true; },
                               [](Json& sku) {
                                   sku["ladderVOList"] = nullptr;
                                   runActivity(sku);
                               },
                               false),
                           hostOf(request)));
}

// The bulk pages get only the offers with quantity steps.
Answer bulkCatalogue(const Request& request, StandinState& state) {
    // Pruned: only offers with quantity steps survive, and any category, series or line left empty
    // is dropped; ladderVOList is kept as stored.
    return ok(withPictures(filteredCatalogue(state.area("goods"), hasLadders, runActivity), hostOf(request)));
}

// The catalogue's pictures: a slogan strip, a series cover, a game cover or a feature icon, drawn from
// the name.
Answer cataloguePicture(const Request& request, StandinState&) {
    // pathRest is the part after the prefix. The extension after the last dot is cut, and with no
    // dot rfind gives npos and the whole name is kept. The label is the name after the first '-'
    // with only alphanumerics kept; with no '-', npos+1 wraps to 0 and the whole name is used. For
    // example, "game-a_b1.svg" gives the name "game-a_b1" and the label "ab1".
    const std::string name = request.pathRest.substr(0, request.pathRest.rfind('.'));
    std::string label;
    for (const char c : name.substr(name.find('-') + 1))
        if (std::isalnum(static_cast<unsigned char>(c))) label += c;
    std::string svg;
    // The slogan strip shows at most the first six label characters; the series cover is a plain
    // overlay that ignores the label.
    if (name.rfind("slogan-", 0) == 0) {
        svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"24\">"
            "<rect width=\"96\" height=\"24\" rx=\"12\" fill=\"#FF5A3C\"/>"
            "<text x=\"48\" y=\"17\" font-size=\"13\" text-anchor=\"middle\" fill=\"#FFFFFF\">NEW " +
            label.substr(0, 6) + "</text></svg>";
    } else if (name.rfind("spu-", 0) == 0) {
        svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"460\" height=\"272\">"
            "<circle cx=\"400\" cy=\"40\" r=\"90\" fill=\"#FFFFFF\" fill-opacity=\"0.18\"/>"
            "<circle cx=\"330\" cy=\"-10\" r=\"60\" fill=\"#FFFFFF\" fill-opacity=\"0.12\"/></svg>";
    } else if (name.rfind("game-", 0) == 0) {
        // Game covers show the first two label characters; one label gets its own colour and every
        // other label gets the default.
        const std::string colour = label == "wzry" ? "#F5A623" : "#7B61FF";
        svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"88\" height=\"88\">"
            "<rect width=\"88\" height=\"88\" fill=\"" +
            colour + "\"/><text x=\"44\" y=\"56\" font-size=\"30\" text-anchor=\"middle\" fill=\"#FFFFFF\">" +
            label.substr(0, 2) + "</text></svg>";
    } else if (name.rfind("feature-", 0) == 0 || name.rfind("category-", 0) == 0) {
        // feature- draws a tick in a circle and category- draws a fixed badge; neither uses the
        // label.
        const bool feature = name.rfind("feature-", 0) == 0;
        svg = feature
                  ? "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"56\" height=\"56\">"
                    "<circle cx=\"28\" cy=\"28\" r=\"26\" fill=\"#266EFE\"/>"
                    "<path d=\"M16 29 L25 38 L41 20\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"5\"/>"
                    "</svg>"
                  : "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"32\">"
                    "<rect width=\"64\" height=\"32\" rx=\"10\" fill=\"#FF3B30\"/>"
                    "<text x=\"32\" y=\"23\" font-size=\"20\" text-anchor=\"middle\" "
                    "fill=\"#FFFFFF\">HOT</text>"
                    "</svg>";
    } else {
        // Any other name prefix is answered with a plain-text 404 instead of a picture.
        return Answer::text("no such picture", "text/plain; charset=utf-8", 404);
    }
    return Answer::text(svg, "image/svg+xml");
}

}  // namespace

// Both versions of each path reach the same handler; the whole catalogue is served by GET and the
// bulk list by POST.
void registerShopHandlers(Routes& routes) {
    // Area "goods": the catalogue, one entry per provider line, offers with their quantity steps.
    routes.on("GET", "/api/goods/v3/goods/allInfoCategoryPCV2", singleCatalogue);
    routes.on("GET", "/api/goods/v3/goods/allInfoCategoryPC", singleCatalogue);
    routes.on("POST", "/api/discounts/queryDiscountsListV2", bulkCatalogue);
    routes.on("POST", "/api/discounts/queryDiscountsList", bulkCatalogue);
    routes.onPrefix("GET", kPicturePrefix, cataloguePicture);
}

}  // namespace standin
