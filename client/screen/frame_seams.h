#pragma once

#include "commons/network/model/notice_list_response.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <array>
#include <functional>

class QWidget;

// Where the frame hands over to areas that plug into it: the account dialogs, the message centre,
// the shop's sub-pages and the six pages of the home shell. Each area sets its entry when it is
// built; until then the frame shows an empty page and opens nothing.
namespace frame_seams {

// The login dialog on its password page, under the tag "loginDialog"; not awaited.
std::function<void()>& openLoginDialog();
// The message centre, modal, on its announcements tab with these announcements; completes when it closes.
std::function<QCoro::Task<>(QList<NoticeData>)>& openMessageCenter();
// The shop's sub-page ("purchase", ...).
std::function<QCoro::Task<>(QString)>& switchPurchaseSubPage();
// Builders of the pages 0 to 5; an empty entry gives an empty page.
using PageBuilder = std::function<QWidget*(QWidget* parent)>;
std::array<PageBuilder, 6>& pageBuilders();

// Run once when the home shell is first set up: the version check and the automatic sign-in.
std::function<QCoro::Task<>()>& startupCheck();

}  // namespace frame_seams
