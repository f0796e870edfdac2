#pragma once
// The phrase page, the phrase and template pickers, and a phrase taken to the send screen.
#include <QObject>

namespace dovl {

class TestPhrases : public QObject {
    Q_OBJECT
private slots:
    void phrasePageAndSendScreen();
    void pickersRefuseWithoutAChoice();
};

}  // namespace dovl
