#pragma once
// The chat view of the conversation layout: the caption with the open number, the history
// (newest first, a model over 短信互动表 that reads older pages as the list is scrolled), the
// input box with its part counter and "发送".
#include <QAbstractListModel>
#include <QWidget>
#include <memory>

#include "conversation/Conversation.h"

class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace dovl {

class CMainFrame;

// The messages of the open conversation, one row each: time stamp and type, then the text.
class TalkHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TalkHistoryModel(Conversation& talk, QObject* parent = nullptr) : QAbstractListModel(parent), m_talk(talk) {}

    // The conversation was opened again: every row is new.
    void Reset();
    // An answer was put first.
    void AnswerAdded();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    Conversation& m_talk;
    int m_rows = 0;
};

class CTalkView : public QWidget {
    Q_OBJECT
public:
    explicit CTalkView(CMainFrame& frame, QWidget* parent = nullptr);
    ~CTalkView() override;

    // A number chosen in the conversation list: it becomes the open conversation.
    void OpenNumber(const QString& number);
    // "发送".
    void Send();

    Conversation& Talk() { return *m_talk; }
    TalkHistoryModel* HistoryModel() const { return m_model; }
    QLabel* Caption() const { return m_caption; }
    QLabel* PartsLabel() const { return m_parts; }
    QPlainTextEdit* Input() const { return m_input; }
    QPushButton* SendButton() const { return m_send; }
    QListView* History() const { return m_history; }

    Q_INVOKABLE void OnUpdate(int hint);

signals:
    // The open conversation's unread marks were cleared (the list shows it).
    void conversationRead(const QString& number);

private:
    void UpdateParts();

    CMainFrame& m_frame;
    std::unique_ptr<Conversation> m_talk;
    TalkHistoryModel* m_model;
    QLabel* m_caption;
    QListView* m_history;
    QPlainTextEdit* m_input;
    QLabel* m_parts;
    QPushButton* m_send;
};

}  // namespace dovl
