/*
 * Reads a page of login events, keeping code and data exactly as received and total only when it
 * is a number.
 */
#include "commons/network/model/login_events_page.h"

template <class Self, class Io>
void LoginEventsPage::fields(Self& r, Io& io) {
    io.asSent("code", r.code);
    io.number("total", r.total);
    io.asSent("data", r.data);
}

QList<Json> LoginEventsPage::rows() const {
    QList<Json> out;
    if (data && data->is_array())
        for (const Json& row : *data) out << row;
    return out;
}

TLR_RECORD_IO_CONVERTING_JSON(LoginEventsPage)
