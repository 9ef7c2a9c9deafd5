#include "answer.h"
#include "handlers.h"
#include "routes.h"
#include "shop_data.h"
#include "standin_state.h"

namespace standin {

namespace {

bool hasLadders(const Json& sku) {
    auto it = sku.find("ladderVOList");
    return it != sku.end() && it->is_array() && !it->empty();
}

// Keeps the offers that pass `keep` (after `adjust`); with `prune`, only the models, series and lines that
// still hold one, else every model, series and line as the data has it (a series without models too).
template <class Keep, class Adjust>
Json filteredCatalogue(const Json& goods, Keep keep, Adjust adjust, bool prune = true) {
    Json lines = Json::array();
    if (!goods.is_array()) return lines;
    for (Json line : goods) {
        Json spus = Json::array();
        for (Json spu : line.value("spus", Json::array())) {
            if (!prune && !spu.contains("categories")) {
                spus.push_back(std::move(spu));
                continue;
            }
            Json categories = Json::array();
            for (Json category : spu.value("categories", Json::array())) {
                Json skus = Json::array();
                for (Json sku : category.value("skuList", Json::array())) {
                    if (!keep(sku)) continue;
                    adjust(sku);
                    skus.push_back(std::move(sku));
                }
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

// The purchase and renewal pages get the whole catalogue, without quantity steps.
Answer singleCatalogue(const Request&, StandinState& state) {
    return ok(filteredCatalogue(
        state.area("goods"), [](const Json&) { return true; },
        [](Json& sku) { sku["ladderVOList"] = nullptr; }, false));
}

// The bulk pages get only the offers with quantity steps.
Answer bulkCatalogue(const Request&, StandinState& state) {
    return ok(filteredCatalogue(state.area("goods"), hasLadders, [](Json&) {}));
}

}  // namespace

void registerShopHandlers(Routes& routes) {
    // Area "goods": the catalogue, one entry per provider line, offers with their quantity steps.
    routes.on("GET", "/api/goods/v3/goods/allInfoCategoryPCV2", singleCatalogue);
    routes.on("GET", "/api/goods/v3/goods/allInfoCategoryPC", singleCatalogue);
    routes.on("POST", "/api/discounts/queryDiscountsListV2", bulkCatalogue);
    routes.on("POST", "/api/discounts/queryDiscountsList", bulkCatalogue);
}

}  // namespace standin
