// Runs every widget test class; the exit code counts the failed ones.
#include <QApplication>
#include <QtTest>

#include "TestAccountMgr.h"
#include "TestAddressBook.h"
#include "TestAdmin.h"
#include "TestBilling.h"
#include "TestBirthWish.h"
#include "TestExportFile.h"
#include "TestCustomSend.h"
#include "TestAddressBookWalk.h"
#include "TestConversation.h"
#include "TestGuide.h"
#include "TestImportCard.h"
#include "TestLoginView.h"
#include "TestMainFrame.h"
#include "TestPhrases.h"
#include "TestRecipientPicker.h"
#include "TestRecords.h"
#include "TestFailedNumbers.h"
#include "TestWhiteListAuth.h"
#include "TestReminders.h"
#include "TestSendRecords.h"
#include "TestSendScreen.h"

// Each test class gets its own block, so its object is destroyed before the next class starts.
// Every block passes the same argc and argv, so any QtTest options on the command line apply to
// every class in turn. A new test class needs its header included above and a block of its own
// here.
int main(int argc, char** argv) {
    // Built before any test object, because the widget tests create windows, and this needs a live
    // QApplication for the whole run.
    QApplication app(argc, argv);
    // QTest::qExec returns the number of failed test functions in one object, so this running
    // total counts failures across all classes. It stays 0 only when every class passes.
    int failed = 0;
    {
        dovl::TestMainFrame t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestLoginView t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestSendScreen t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestGuide t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestAddressBook t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestRecipientPicker t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestRecords t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestFailedNumbers t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestWhiteListAuth t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestExportFile t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestImportCard t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestBirthWish t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestConversation t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestSendRecords t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestCustomSend t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestAddressBookWalk t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestPhrases t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestReminders t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestAdmin t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestBilling t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        dovl::TestAccountMgr t;
        failed += QTest::qExec(&t, argc, argv);
    }
    // A nonzero total makes the process exit with a nonzero status.
    return failed;
}
