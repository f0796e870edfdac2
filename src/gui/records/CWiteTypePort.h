#pragma once
// "生成白名单上传文件": chooses which failed numbers go into a white-list upload (those not yet
// sent, those already sent, or all of them).
#include <QDialog>

#include "records/WhiteListUpload.h"

class QRadioButton;

namespace dovl {

class CWiteTypePort : public QDialog {
    Q_OBJECT
public:
    explicit CWiteTypePort(QWidget* parent = nullptr);

    // The chosen source; the first ("非白名单号码") when nothing is chosen.
    WhiteListSource::Kind Choice() const;

    QRadioButton* NotWhiteListedButton() const { return m_notWhite; }
    QRadioButton* FileMadeButton() const { return m_made; }
    QRadioButton* AllButton() const { return m_all; }

private:
    QRadioButton* m_notWhite = nullptr;
    QRadioButton* m_made = nullptr;
    QRadioButton* m_all = nullptr;
};

}  // namespace dovl
