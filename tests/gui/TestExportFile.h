#pragma once
// Exports from the window: the address book's "导出名片" choices, the list export of a table
// model, and the progress dialog's cancel.
#include <QObject>

namespace dovl {

class TestExportFile : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void addressBookExports();
    void modelExportNewestFirst();
    void progressDialogCancels();
};

}  // namespace dovl
