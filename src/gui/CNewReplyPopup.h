#pragma once
// The small frameless notice that announces new replies: a caption, three lines of text and
// clickable items. The receiving work fills it; choosing an item closes it and reports the
// item's id (-2: open the conversation with the sender, -3: open the notice's link).
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace dovl {

class CNewReplyPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemTalk = -2;
    static constexpr int kItemLink = -3;

    struct Item {
        int id;
        QString text;
    };

    explicit CNewReplyPopup(QWidget* parent = nullptr);

    // Replaces the content. `lines` shows its first three entries; `sender` and `link` are what
    // the items -2 and -3 act on.
    void SetContent(const QString& caption, const QStringList& lines, const QList<Item>& items,
                    const QString& sender = {}, const QString& link = {});
    // Shows the notice at the bottom right of the screen that holds `anchor` (or the primary one).
    void Popup(QWidget* anchor = nullptr);
    // Acts as a click on the item (also used by tests).
    void ChooseItem(int id);

    const QString& Sender() const { return m_sender; }
    const QString& Link() const { return m_link; }
    QStringList Lines() const;

signals:
    void itemChosen(int id);

private:
    QLabel* m_caption;
    QLabel* m_lines[3];
    QWidget* m_itemBox;
    QVBoxLayout* m_itemLayout;
    QString m_sender;
    QString m_link;
};

}  // namespace dovl
