/*
 * Builds the records tab control and creates every page with the same frame, adding the
 * failed-number page only when RsGroupid is positive. OnUpdate forwards a hint to each page whose
 * meta-object declares OnUpdate(int), calling it directly.
 */
#include "records/CRecordView.h"

#include "CMainFrame.h"
#include "app/AppContext.h"
#include "records/CFindRecordView.h"
#include "records/CIdleView.h"
#include "records/CReSendRecordView.h"
#include "records/CSendDetailDialog.h"
#include "records/CSendRecordView.h"
#include "records/CWhiteCiew.h"

namespace dovl {

CRecordView::CRecordView(CMainFrame& frame, QWidget* parent) : QTabWidget(parent) {
    m_send = new CSendRecordView(frame, this);
    addTab(m_send, QStringLiteral("发送记录"));
    m_replies = new CReSendRecordView(frame, this);
    addTab(m_replies, QStringLiteral("接收记录"));
    m_scheduled = new CIdleView(frame, this);
    // "查看明细" of the scheduled list opens the batch's recipients in the cancel form.
    m_scheduled->SetDetailOpener([this, &frame](int id, const std::string& status, const std::string& text) {
        BatchInfo batch;
        // If the batch cannot be loaded from the database, the dialog still opens with the ID,
        // status and text taken from the list row.
        if (!LoadBatchInfo(frame.Context().db, id, batch)) {
            batch.id = id;
            batch.status = status;
            batch.text = text;
            batch.mode = 2;
        }
        CSendDetailDialog dialog(frame, batch, CSendDetailDialog::Mode::Cancel, this);
        dialog.exec();
        // The scheduled list gets an update hint once the modal dialog has closed.
        m_scheduled->OnUpdate(125);
    });
    addTab(m_scheduled, QStringLiteral("定时记录"));
    if (frame.Context().session.RsGroupid > 0) {
        m_failed = new CWhiteCiew(frame, this);
        addTab(m_failed, QStringLiteral("异常记录"));
    }
    m_query = new CFindRecordView(frame, this);
    addTab(m_query, QStringLiteral("记录查询"));
}

void CRecordView::OnUpdate(int hint) {
    for (int i = 0; i < count(); ++i) {
        QWidget* page = widget(i);
        // Checking for the signature first skips pages that have no invokable OnUpdate, so the
        // call is not attempted on them.
        if (page->metaObject()->indexOfMethod("OnUpdate(int)") >= 0)
            QMetaObject::invokeMethod(page, "OnUpdate", Qt::DirectConnection, Q_ARG(int, hint));
    }
}

}  // namespace dovl
