#include "screen/frame_seams.h"

namespace frame_seams {

std::function<void()>& openLoginDialog() {
    static std::function<void()> f;
    return f;
}

std::function<QCoro::Task<>(QList<NoticeData>)>& openMessageCenter() {
    static std::function<QCoro::Task<>(QList<NoticeData>)> f;
    return f;
}

std::function<QCoro::Task<>(QString)>& switchPurchaseSubPage() {
    static std::function<QCoro::Task<>(QString)> f;
    return f;
}

std::array<PageBuilder, 6>& pageBuilders() {
    static std::array<PageBuilder, 6> builders;
    return builders;
}

std::function<QCoro::Task<>()>& startupCheck() {
    static std::function<QCoro::Task<>()> f;
    return f;
}

}  // namespace frame_seams
