#pragma once
// Stands in for a working view whose screen is not available in this build: it names the
// screen and says so, nothing more.
#include <QWidget>

namespace dovl {

class CPlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit CPlaceholderView(const QString& screenName, QWidget* parent = nullptr);
    const QString& ScreenName() const { return m_name; }

private:
    QString m_name;
};

}  // namespace dovl
