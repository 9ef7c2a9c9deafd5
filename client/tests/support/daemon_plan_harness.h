#pragma once

// What the keep-alive screen tests share: typing as a user does, turning a pager's page with a click, and
// reading back what the service stand-in was asked.

#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_text_field.h"
#include "support/test_support.h"

#include <request_recorder.h>

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <map>
#include <string>

namespace daemon_plan_harness {

// Replaces the field's text by typing; Chinese comes in through the input method.
inline void typeInto(LumoTextField* field, const QString& text) {
    QLineEdit* editor = field->editor();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(editor, Qt::Key_Backspace);
    } else if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; })) {
        QTest::keyClicks(editor, text);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(editor, &commit);
    }
}

// Clicks the number of a page (0-based) in a pager; its first place is the "previous" arrow.
inline bool clickPage(LumoDataTablePager* pager, int page) {
    LumoNumberPaginator* numbers = pager->paginator();
    const int at = int(numbers->visiblePages().indexOf(page));
    return at >= 0 && test_support::clickWhereShown(numbers, numbers->placeRect(at + 1).center());
}

// The query of the latest request to `path`, by key.
inline std::map<std::string, std::string> lastQuery(const standin::RequestRecorder& recorder,
                                                    const std::string& path) {
    std::map<std::string, std::string> out;
    if (const auto sent = recorder.last(path)) {
        for (const auto& item : sent->query) out[item.key] = item.value.value_or("");
    }
    return out;
}

// The JSON body of the latest request to `path`; empty when it had none.
inline QString lastBody(const standin::RequestRecorder& recorder, const std::string& path) {
    const auto sent = recorder.last(path);
    return sent && sent->json ? QString::fromStdString(sent->json->dump()) : QString();
}

}  // namespace daemon_plan_harness
