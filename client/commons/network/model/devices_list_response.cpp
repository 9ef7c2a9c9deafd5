#include "commons/network/model/devices_list_response.h"

#include <type_traits>

template <class Self, class Io>
void DevicesListResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.integer("code", r.code);
    if constexpr (std::decay_t<Io>::reading) {
        // The entries of an answer that is not a success are not looked at.
        if (!r.code.succeeded()) {
            if (json_kind::find(io.object(), "data")) r.data = QList<DeviceData>();
            return;
        }
    }
    io.list("data", r.data, record_io::Absent::omitted);
}

TLR_RECORD_IO_JSON(DevicesListResponse)
