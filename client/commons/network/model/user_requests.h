#pragma once

#include "commons/json/record_io.h"

#include <QString>

#include <optional>

// The password sign-in; its map is sent as query parameters.
struct RequestLogin {
    std::optional<QString> deviceToken;  // left out when absent
    QString mobile;
    QString password;

    template <class Self, class Io>
    static void fields(Self& r, Io& io);
    Json toJson() const;
};

// The registration; its map is sent as query parameters.
struct RequestRegister {
    QString code;                           // the SMS code
    std::optional<QString> invitationCode;  // left out when absent or empty
    QString mobile;
    QString password;
    std::optional<qint64> inviterType;  // left out when absent

    template <class Self, class Io>
    static void fields(Self& r, Io& io);
    Json toJson() const;
};

// A new password and the code that allows it.
struct RequestResetPw {
    QString code;
    QString password;

    template <class Self, class Io>
    static void fields(Self& r, Io& io);
    Json toJson() const;
};
