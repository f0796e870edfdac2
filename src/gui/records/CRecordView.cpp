#include "records/CRecordView.h"

#include "CMainFrame.h"
#include "CPlaceholderView.h"
#include "records/CSendRecordView.h"

namespace dovl {

CRecordView::CRecordView(CMainFrame& frame, QWidget* parent) : QTabWidget(parent) {
    m_send = new CSendRecordView(frame, this);
    addTab(m_send, QStringLiteral("发送记录"));
    for (const QString& name : {QStringLiteral("接收记录"), QStringLiteral("定时记录"), QStringLiteral("记录查询")}) {
        const int tab = addTab(new CPlaceholderView(name, this), name);
        setTabEnabled(tab, false);
        setTabToolTip(tab, QStringLiteral("该功能尚未开放"));
    }
}

void CRecordView::OnUpdate(int hint) {
    for (int i = 0; i < count(); ++i) {
        QWidget* page = widget(i);
        if (page->metaObject()->indexOfMethod("OnUpdate(int)") >= 0)
            QMetaObject::invokeMethod(page, "OnUpdate", Qt::DirectConnection, Q_ARG(int, hint));
    }
}

}  // namespace dovl
