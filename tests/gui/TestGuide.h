#pragma once
// "使用指南": the command opens the guide in a viewer, its pictures resolve, and a missing guide
// is reported with the places searched.
#include <QObject>

namespace dovl {

class TestGuide : public QObject {
    Q_OBJECT
private slots:
    void commandOpensTheGuideWithItsPictures();
    void missingGuideNamesWhereItLooked();
};

}  // namespace dovl
