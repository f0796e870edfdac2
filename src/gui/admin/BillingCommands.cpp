/*
 * Registers the bill query and both recharge query ids on the frame. Each run builds its dialog,
 * queues Query on a zero-delay timer so that it runs inside exec's event loop once the dialog
 * shows, and then blocks in exec.
 */
#include "admin/BillingCommands.h"

#include <QTimer>

#include "CMainFrame.h"
#include "CommandIds.h"
#include "admin/CBillQueryDialog.h"
#include "admin/CPurchaseQueryDialog.h"

namespace dovl {

void InstallBillingCommands(CMainFrame& frame) {
    CMainFrame* f = &frame;
    frame.RegisterCommand(kCmdBillQuery, [f] {
        CBillQueryDialog dialog(*f, f);
        // This month's bill is asked for once the dialog shows.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.Query(); });
        dialog.exec();
    });
    // Both recharge ids share this closure, and the frame's query mode is read at each run, not at
    // install.
    auto purchases = [f] {
        CPurchaseQueryDialog dialog(*f, f->QueryMode(), f);
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.Query(); });
        dialog.exec();
    };
    frame.RegisterCommand(kCmdPurchaseQuery, purchases);
    frame.RegisterCommand(kCmdPurchaseQuery2, purchases);
}

}  // namespace dovl
