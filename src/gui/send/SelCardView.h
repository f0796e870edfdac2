#pragma once
// The recipient picker's contact view: the permitted contacts of the folder chosen in the
// folder view (number and name), a first page of 300 and 500 more each time the list is
// scrolled to its end. Its context menu hands the selected contacts, or all of the folder's,
// to the send screen.
#include <QAbstractTableModel>
#include <QWidget>
#include <memory>
#include <vector>

#include "addressbook/RecipientPicker.h"

class QLabel;
class QMenu;
class QTableView;

namespace dovl {

class CMainFrame;

// The loaded rows of the contact view; the views' request for more rows loads the next page.
class SelCardModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SelCardModel(AppContext& ctx, QObject* parent = nullptr);

    // Lists a folder's first page (0: an empty list). False when the query fails (the list
    // stays as it was).
    bool Load(int folder);
    // Appends the next page. False when the query fails.
    bool LoadMore();
    int Folder() const { return m_picker.Folder(); }
    const PickerRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    RecipientPicker m_picker;
    std::vector<PickerRow> m_rows;
    bool m_more = false;  // the last page was full: the folder may hold more
};

class SelCardView : public QWidget {
    Q_OBJECT
public:
    explicit SelCardView(CMainFrame& frame, QWidget* parent = nullptr);

    // Folder click in the folder view: the folder's first page.
    void ShowFolder(int folder);
    // The load-more request: the next page.
    void LoadMore();
    // "添加已选中号码" and "添加所有号码" (the whole folder, not only the loaded pages).
    void AddSelected();
    void AddAll();
    // The context menu; the caller owns it.
    QMenu* Menu();

    SelCardModel* Model() const { return m_model; }
    QTableView* Table() const { return m_table; }
    QLabel* Caption() const { return m_caption; }

private:
    void Fail();

    CMainFrame& m_frame;
    SelCardModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_caption = nullptr;
};

}  // namespace dovl
