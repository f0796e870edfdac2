#pragma once
// The contact import dialog: opened from the address book, a workbook read into the sheet
// combo, the mapping grid and the preview, the import with its result and the export of the
// refused numbers, and a cancelled import that leaves nothing behind.
#include <QObject>

namespace dovl {

class TestImportCard : public QObject {
    Q_OBJECT
private slots:
    void importFromAddressBook();
};

}  // namespace dovl
