/*
 * Holds the field tables of the login, registration and password-reset requests; each toJson runs
 * record_io::write over its table.
 */
#include "commons/network/model/user_requests.h"

using record_io::Absent;

template <class Self, class Io>
void RequestLogin::fields(Self& r, Io& io) {
    // With Absent::omitted, deviceToken is left out when it is none, unlike mobile and password.
    io.text("deviceToken", r.deviceToken, Absent::omitted);
    io.text("mobile", r.mobile);
    io.text("password", r.password);
}

template <class Self, class Io>
void RequestRegister::fields(Self& r, Io& io) {
    io.text("code", r.code);
    // invitationCode is written only when it is present and non-empty; an empty code leaves the
    // key out.
    if (r.invitationCode && !r.invitationCode->isEmpty()) io.text("invitationCode", *r.invitationCode);
    io.text("mobile", r.mobile);
    io.text("password", r.password);
    // inviterType is likewise left out when it is none.
    io.integer("inviterType", r.inviterType, Absent::omitted);
}

template <class Self, class Io>
void RequestResetPw::fields(Self& r, Io& io) {
    io.text("code", r.code);
    io.text("password", r.password);
}

Json RequestLogin::toJson() const {
    return record_io::write(*this);
}
Json RequestRegister::toJson() const {
    return record_io::write(*this);
}
Json RequestResetPw::toJson() const {
    return record_io::write(*this);
}
