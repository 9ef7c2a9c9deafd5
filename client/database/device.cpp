#include "database/device.h"

#include "database/record_fields.h"

TLR_RECORD_IO_JSON(Device)

// NULL for an absent id draws a new row id from the INTEGER PRIMARY KEY.
SqlColumns Device::toColumns() const {
    return record_fields::toColumns(*this);
}

QString Device::toString() const {
    return record_fields::toString(*this, "Device");
}

QStringList Device::differingFields(const Device& other) const {
    return record_fields::differingFields(*this, other);
}

size_t qHash(const Device& device, size_t seed) noexcept {
    return record_fields::hash(device, seed);
}
