#pragma once

#include "commons/json/record_io.h"

#include <QStringList>

#include <optional>

// The batch commands of device_module::batchManger. Only these four exist: an operation that is not one of
// them cannot be asked for, so nothing can fall through to the model renewal by accident.
enum class BatchOperation {
    root,          // "一键root"
    factoryReset,  // "恢复出厂"
    restart,       // "重启"
    randomModel,   // "设备大师(随机)"
};

// The operation's label as the screens show it.
QString batchOperationLabel(BatchOperation operation);
// The operation a label names; nullopt for any other text.
std::optional<BatchOperation> batchOperationFromLabel(const QString& label);

// The phones of a batch command: their ids for batchManger, their cloud ids for the zebyun random model.
struct RequestBatchManager {
    std::optional<QStringList> productIds;
    std::optional<bool> root;  // only the root command sets it: true enables, false disables

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textList("productIds", r.productIds);
        io.boolean("root", r.root);
    }
    Json toJson() const { return record_io::write(*this); }
};
