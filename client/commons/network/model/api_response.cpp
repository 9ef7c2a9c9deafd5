/*
 * Gives Status its text form for ApiResponse::toString.
 */
#include "commons/network/model/api_response.h"

QString toString(Status status) {
    return status == Status::completed ? QStringLiteral("Status.completed") : QStringLiteral("Status.error");
}
