#pragma once
// The working views the main frame can show in its right pane, one per layout.
#include <QString>

namespace dovl {

enum class ViewKind { Login, Send, Contacts, Talk, Records, Reminders, Phrases };

// The navigation caption of a layout (also the name a placeholder page shows).
inline QString ViewCaption(ViewKind kind) {
    switch (kind) {
    case ViewKind::Login: return QStringLiteral("登录");
    case ViewKind::Send: return QStringLiteral("短信发送");
    case ViewKind::Contacts: return QStringLiteral("名片管理");
    case ViewKind::Talk: return QStringLiteral("短信互动");
    case ViewKind::Records: return QStringLiteral("短信记录");
    case ViewKind::Reminders: return QStringLiteral("短信提醒");
    case ViewKind::Phrases: return QStringLiteral("日常用语");
    }
    return {};
}

}  // namespace dovl
