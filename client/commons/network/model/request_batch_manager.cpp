/*
 * Maps each of the four batch operations to its screen label and back through one shared table, so
 * both directions agree.
 */
#include "commons/network/model/request_batch_manager.h"

#include <array>
#include <utility>

namespace {

// Each operation and each label appears once; both lookups return the first match.
const std::array<std::pair<BatchOperation, const char*>, 4> kLabels = {{
    {BatchOperation::root, "一键root"},
    {BatchOperation::factoryReset, "恢复出厂"},
    {BatchOperation::restart, "重启"},
    {BatchOperation::randomModel, "设备大师(随机)"},
}};

}  // namespace

QString batchOperationLabel(BatchOperation operation) {
    for (const auto& [op, label] : kLabels) {
        if (op == operation) return QString::fromUtf8(label);
    }
    // Only an operation outside the table gets the empty text.
    return {};
}

std::optional<BatchOperation> batchOperationFromLabel(const QString& label) {
    for (const auto& [op, text] : kLabels) {
        // Matching is exact on the UTF-8-decoded label; any other text gives nullopt.
        if (label == QString::fromUtf8(text)) return op;
    }
    return std::nullopt;
}
