#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace methods {

// A plain GET on the transport's connections, without the service's headers. Status 200 gives the body as
// UTF-8 text.
QCoro::Task<QString> fetchHtmlFromUrl(QString address);

}  // namespace methods
