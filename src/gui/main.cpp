// dovl: the desktop client of the bulk text-message service.
#include <QApplication>

#include "CdovlApp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    dovl::CdovlApp theApp(app);
    if (!theApp.InitInstance(app.arguments())) return theApp.ExitCode();
    return theApp.ExitInstance(app.exec());
}
