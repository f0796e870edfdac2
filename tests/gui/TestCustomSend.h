#pragma once
// The personalised send screen: its tab, the demonstration data, the inserted placeholder, the
// statistics and preview, and a real send against dovl-sim.
#include <QObject>

namespace dovl {

class TestCustomSend : public QObject {
    Q_OBJECT
private slots:
    void demoDataSentThroughTheTab();
    void restrictedAccountsAndListCommands();
    void importThroughSetupAndExport();
};

}  // namespace dovl
