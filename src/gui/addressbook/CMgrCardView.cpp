/*
 * Implements the address book page: a button row, a quick-search row, a splitter with the folder
 * tree and the contact list, and two context menus. Choosing a folder in the tree fills
 * ContactTableModel through FillList, unless m_keepList is set by code that only moves the tree to
 * where a search hit lives. Each command builds a short-lived core object (ContactFolders,
 * ContactEditor, ContactOperations, ContactExport) and usually refills the list afterwards.
 * BusyScope raises m_busy while the view's own operations run, so OnUpdate ignores the address
 * book notifications they cause. m_wholeFolder marks a Ctrl+A selection that stands for every
 * contact of the folder, loaded or not.
 */
#include "addressbook/CMgrCardView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "addressbook/AddressBookSql.h"
#include "addressbook/CAddCardDialog.h"
#include "addressbook/CAddFolder.h"
#include "addressbook/CCusColDialog.h"
#include "addressbook/CImportCardDialog.h"
#include "addressbook/ContactEditor.h"
#include "addressbook/ContactFolders.h"
#include "addressbook/CustomColumns.h"
#include "addressbook/ContactExport.h"
#include "records/CSearchHisDlg.h"
#include "platform/DateTime.h"
#include "records/ContactSearch.h"
#include "records/WhiteListUpload.h"
#include "widgets/CFolderTree.h"
#include "widgets/ExportFile.h"
#include "widgets/ContactTableModel.h"

namespace dovl {

namespace {

// Width of table column 0, the serial column; contact columns begin at table column 1.
constexpr int kSerialWidth = 50;

// Counts an operation of the view for the length of its scope.
struct BusyScope {
    // Scopes may nest: each adds one, so m_busy returns to 0 only when the outermost scope ends.
    explicit BusyScope(int& depth) : d(depth) { ++d; }
    ~BusyScope() { --d; }
    int& d;
};

// The wait cursor while a long operation runs.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CMgrCardView::CMgrCardView(CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_ctx(frame.Context()), m_ui(frame.Ui()),
      m_runDialog([](QDialog& d) { return d.exec(); }) {
    // Buttons above the list.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button(QStringLiteral("添加名片"), &CMgrCardView::AddContact));
    buttons->addWidget(Button(QStringLiteral("修改名片"), &CMgrCardView::ModifyContact));
    buttons->addWidget(Button(QStringLiteral("删除名片"), &CMgrCardView::DeleteContacts));
    buttons->addWidget(Button(QStringLiteral("导入名片"), &CMgrCardView::ImportContacts));
    buttons->addWidget(ExportButton());
    buttons->addWidget(UploadButton());
    buttons->addWidget(Button(QStringLiteral("高级"), &CMgrCardView::AdvancedSearch));
    buttons->addStretch(1);

    // The quick search, the counter and "下一个".
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("查找："), this));
    m_searchColumn = new QComboBox(this);
    m_searchColumn->setMinimumContentsLength(6);
    search->addWidget(m_searchColumn);
    search->addWidget(new QLabel(QStringLiteral("包含："), this));
    m_searchText = new QLineEdit(this);
    connect(m_searchText, &QLineEdit::returnPressed, this, &CMgrCardView::QuickSearch);
    search->addWidget(m_searchText, 1);
    search->addWidget(Button(QStringLiteral("搜索"), &CMgrCardView::QuickSearch));
    m_hitsLabel = new QLabel(QStringLiteral("所在目录："), this);
    m_hits = new QComboBox(this);
    m_hitsLabel->hide();
    m_hits->hide();
    // Choosing a hit folder moves the tree selection, while m_keepList stops folderChosen from
    // replacing the search result with that folder's contents; clearing the flag afterwards lets
    // later tree clicks fill the list again.
    connect(m_hits, &QComboBox::activated, this, [this](int index) {
        m_keepList = true;
        m_tree->SelectFolder(m_hits->itemData(index).toInt());
        m_keepList = false;
    });
    search->addWidget(m_hitsLabel);
    search->addWidget(m_hits);
    m_counter = new QLabel(this);
    m_counter->setMinimumWidth(110);
    search->addWidget(m_counter);
    m_next = Button(QStringLiteral("下一个"), &CMgrCardView::NextPage);
    search->addWidget(m_next);

    // The folder tree and the list.
    auto* split = new QSplitter(Qt::Horizontal, this);
    m_tree = new CFolderTree(m_ctx, m_ui, split);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table = new QTableView(split);
    m_model = new ContactTableModel(m_ctx, m_ui, this);
    // 500 rows on opening a folder and 500 more at each scroll to the end; "下一个" the rest.
    m_model->SetPageSizes(ContactList::kPageSize, ContactList::kPageSize);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // Uniform rows keep a folder of many thousand contacts fast to scroll.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter catch the select-all key on the table before the view handles it.
    m_table->installEventFilter(this);
    split->addWidget(m_tree);
    split->addWidget(m_table);
    split->setStretchFactor(1, 1);
    // Initial split of 170 and 600 pixels; the stretch factor gives extra width on resize to the
    // list, not the tree.
    split->setSizes({170, 600});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(buttons);
    layout->addLayout(search);
    layout->addWidget(split, 1);

    // Context menus.
    m_treeMenu = new QMenu(this);
    m_treeMenu->setToolTipsVisible(true);
    AddCommand(m_treeMenu, QStringLiteral("新建根目录"), &CMgrCardView::NewRootFolder);
    AddCommand(m_treeMenu, QStringLiteral("新建子目录"), &CMgrCardView::NewChildFolder);
    AddCommand(m_treeMenu, QStringLiteral("修改当前目录"), &CMgrCardView::RenameFolder);
    AddCommand(m_treeMenu, QStringLiteral("删除当前目录"), &CMgrCardView::DeleteFolder);
    m_listMenu = new QMenu(this);
    m_listMenu->setToolTipsVisible(true);
    AddCommand(m_listMenu, QStringLiteral("添加名片"), &CMgrCardView::AddContact);
    AddCommand(m_listMenu, QStringLiteral("修改名片"), &CMgrCardView::ModifyContact);
    AddCommand(m_listMenu, QStringLiteral("删除名片"), &CMgrCardView::DeleteContacts);
    m_listMenu->addSeparator();
    AddCommand(m_listMenu, QStringLiteral("复制选中行号码"), &CMgrCardView::CopyNumbers);
    AddCommand(m_listMenu, QStringLiteral("复制名片"), &CMgrCardView::CopyContacts);
    AddCommand(m_listMenu, QStringLiteral("剪切名片"), &CMgrCardView::CutContacts);
    AddCommand(m_listMenu, QStringLiteral("粘贴名片"), &CMgrCardView::PasteContacts);
    m_listMenu->addSeparator();
    AddCommand(m_listMenu, QStringLiteral("自定义列"), &CMgrCardView::EditColumns);
    AddCommand(m_listMenu, QStringLiteral("短信发送"), &CMgrCardView::SendToSelected);
    AddCommand(m_listMenu, QStringLiteral("上传白名单"), &CMgrCardView::UploadSelectedToWhiteList);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_treeMenu->popup(m_tree->viewport()->mapToGlobal(pos)); });
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_listMenu->popup(m_table->viewport()->mapToGlobal(pos)); });

    connect(m_tree, &CFolderTree::folderChosen, this, [this](int id) {
        if (!m_keepList) FillList(id);
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The whole-folder selection lasts only as long as the Ctrl+A selection itself.
        if (!m_selectingAll) m_wholeFolder = false;
    });
    // After each lazy fetch (a scroll to the end), "下一个" stays enabled only while more rows
    // remain.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { m_next->setEnabled(m_model->canFetchMore({})); });

    ReloadTree();
    // If reloading left no folder chosen, the first top-level folder is selected so the page does
    // not open on an empty choice.
    if (CurrentFolder() == 0 && m_tree->topLevelItemCount() > 0) m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

CMgrCardView::~CMgrCardView() = default;

// Builds a push button whose click calls a member slot taking no arguments.
QPushButton* CMgrCardView::Button(const QString& text, void (CMgrCardView::*slot)()) {
    auto* b = new QPushButton(text, this);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
}

// Clicking this button opens its menu with the two export commands, instead of running a slot.
QPushButton* CMgrCardView::ExportButton() {
    auto* b = new QPushButton(QStringLiteral("导出名片"), this);
    auto* menu = new QMenu(b);
    AddCommand(menu, QStringLiteral("导出选中目录名片"), &CMgrCardView::ExportFolderContacts);
    AddCommand(menu, QStringLiteral("导出所有目录名片"), &CMgrCardView::ExportAllFolders);
    b->setMenu(menu);
    return b;
}

QPushButton* CMgrCardView::UploadButton() {
    auto* b = new QPushButton(QStringLiteral("上传白名单"), this);
    auto* menu = new QMenu(b);
    AddCommand(menu, QStringLiteral("上传选中目录至白名单"), &CMgrCardView::UploadFolderToWhiteList);
    AddCommand(menu, QStringLiteral("上传最新号码至白名单"), &CMgrCardView::UploadNewToWhiteList);
    b->setMenu(menu);
    return b;
}

// Nothing is marked busy until the confirmation is accepted. The upload then runs to its end under
// the wait cursor, using the frame's client and a system clock.
void CMgrCardView::RunWhiteListUpload(const WhiteListSource& source, const std::string& folderName) {
    if (!ConfirmContactWhiteListUpload(m_ctx, m_ui, source, folderName)) return;
    BusyScope busy(m_busy);
    // The transfer blocks the window until it ends.
    WaitCursor wait;
    SystemClock clock;
    UploadWhiteList(m_ctx, m_frame.Client(), m_ui, source, clock);
}

void CMgrCardView::UploadFolderToWhiteList() {
    RunWhiteListUpload(WhiteListSource::OfFolder(CurrentFolder()), m_tree->CurrentFolderName().toStdString());
}

// Uploads the numbers stored after the counter kept in ini.WhiteListCounter; there is no folder
// name for this source.
void CMgrCardView::UploadNewToWhiteList() { RunWhiteListUpload(WhiteListSource::After(m_ctx.ini.WhiteListCounter), {}); }

void CMgrCardView::UploadSelectedToWhiteList() {
    const ContactSelection sel = Selection();
    // The Ctrl+A selection stands for the whole folder, loaded or not.
    if (sel.WholeFolder()) return UploadFolderToWhiteList();
    RunWhiteListUpload(WhiteListSource::OfNumbers(sel.numbers), {});
}

// Each action is also recorded in m_commands under its caption, so it can be found by the menu
// text.
QAction* CMgrCardView::AddCommand(QMenu* menu, const QString& text, void (CMgrCardView::*slot)()) {
    QAction* a = menu->addAction(text);
    connect(a, &QAction::triggered, this, slot);
    m_commands.insert(text, a);
    return a;
}

int CMgrCardView::CurrentFolder() const { return m_tree->CurrentFolder(); }

void CMgrCardView::OnUpdate(int hint) {
    // Other hints are ignored, and so is any address book notification raised while one of this
    // view's operations runs; those operations reload by themselves.
    if (hint != kHintAddressBook || m_busy > 0) return;
    ReloadTree();
}

// ---------------------------------------------------------------- list

void CMgrCardView::ReloadTree() {
    BusyScope busy(m_busy);
    // Reloading chooses the kept folder again (or none), which refills the list.
    m_tree->Reload();
}

void CMgrCardView::FillList(int folder) {
    // A folder fill ends any whole-folder selection and hides the search's folder list.
    m_wholeFolder = false;
    m_model->Fill(folder);
    m_hitsLabel->hide();
    m_hits->hide();
    AfterListChange();
}

void CMgrCardView::Refill() { FillList(CurrentFolder()); }

void CMgrCardView::AfterListChange() {
    // The counter shows text only for a real folder (id above 0) or a search result; otherwise it
    // is cleared.
    m_counter->setText(m_model->Folder() > 0 || m_model->IsSearchResult() ? m_model->CounterText() : QString());
    m_next->setEnabled(m_model->canFetchMore({}));
    // The search column choice follows the visible columns, keeping the one chosen.
    const QString chosen = m_searchColumn->currentText();
    m_searchColumn->clear();
    for (const std::string& c : m_model->List().Columns()) m_searchColumn->addItem(QString::fromStdString(c));
    // If the previously chosen column is no longer shown, findText gives −1 and the combo keeps
    // its first column.
    const int keep = m_searchColumn->findText(chosen);
    if (keep >= 0) m_searchColumn->setCurrentIndex(keep);
    ApplyColumnWidths();
}

void CMgrCardView::ApplyColumnWidths() {
    std::vector<ColumnDefinition> defs;
    CustomColumns columns(m_ctx, m_ui);
    // If the definitions cannot be read, no width is touched, not even the serial column's.
    if (!columns.List(defs)) return;
    m_table->setColumnWidth(0, kSerialWidth);
    const auto& shown = m_model->List().Columns();
    // List column i appears as table column i+1, after the serial column, and takes the width of
    // the definition with the same name; e.g. shown[0] matching a definition of width 120 sets
    // table column 1 to 120.
    for (size_t i = 0; i < shown.size(); ++i)
        for (const ColumnDefinition& d : defs)
            if (d.name == shown[i]) m_table->setColumnWidth(static_cast<int>(i) + 1, d.width);
}

void CMgrCardView::NextPage() {
    // Loads every remaining row at once; afterwards the button is disabled unless the model still
    // reports more.
    m_model->FetchRest();
    m_next->setEnabled(m_model->canFetchMore({}));
}

void CMgrCardView::QuickSearch() {
    if (!m_model->Search(m_searchColumn->currentText(), m_searchText->text())) {
        // A refused search leaves the list; a failed one shows what it read.
        AfterListChange();
        return;
    }
    // A successful search replaces the rows, so a previous Ctrl+A no longer describes the list.
    m_wholeFolder = false;
    AfterListChange();
    ShowSearchFolders();
}

void CMgrCardView::AdvancedSearch() {
    CSearchHisDlg dialog(m_ctx, m_ui, this);
    if (m_runDialog(dialog) != QDialog::Accepted) return;
    std::vector<SqlParam> params;
    // Folder 0 widens the condition to every folder; otherwise ScopedContactCondition limits it to
    // the current folder and appends its parameters to params.
    const int folder = dialog.CurrentFolderOnly() ? CurrentFolder() : 0;
    const std::string where = ScopedContactCondition(dialog.Condition(), folder, params);
    {
        WaitCursor wait;
        // A failed query shows kDbFailedText; the counter and columns are refreshed either way.
        if (!m_model->SearchWhere(where, params)) m_ui.MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
    }
    m_wholeFolder = false;
    AfterListChange();
}

void CMgrCardView::ShowSearchFolders() {
    const std::vector<FolderHit>& hits = m_model->List().SearchFolders();
    // The folder list is shown only when hits lie in more than one folder, but the first hit's
    // folder is selected in the tree even for a single one.
    m_hitsLabel->setVisible(hits.size() > 1);
    m_hits->setVisible(hits.size() > 1);
    m_hits->clear();
    for (const FolderHit& h : hits) m_hits->addItem(QString::fromStdString(h.name), h.id);
    if (hits.empty()) return;
    // The folder that holds the number is selected; the list keeps showing the contact.
    m_keepList = true;
    m_tree->SelectFolder(hits.front().id);
    m_keepList = false;
}

ContactSelection CMgrCardView::Selection() const {
    ContactSelection sel;
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // selectedRows follows the order of selection; sorting by row lists the numbers from top to
    // bottom, so ModifyContact's front() is the topmost selected contact.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows) sel.numbers.push_back(m_model->Number(i.row()));
    sel.wholeFolder = m_wholeFolder;
    sel.searchResult = m_model->IsSearchResult();
    return sel;
}

// While selectAll runs, m_selectingAll keeps the selectionChanged handler from clearing
// m_wholeFolder. The flag is set only when the list has rows, so Ctrl+A on an empty list stays an
// ordinary selection.
void CMgrCardView::SelectWholeFolder() {
    m_selectingAll = true;
    m_table->selectAll();
    m_selectingAll = false;
    m_wholeFolder = m_model->rowCount() > 0;
}

bool CMgrCardView::eventFilter(QObject* watched, QEvent* event) {
    // The select-all key is consumed here, so the table's own handling does not run; every other
    // event passes on.
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
        SelectWholeFolder();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- folders

void CMgrCardView::NewRootFolder() {
    CAddFolder dialog(QStringLiteral("添加目录"), {}, this);
    if (m_runDialog(dialog) != QDialog::Accepted) return;
    BusyScope busy(m_busy);
    ContactFolders folders(m_ctx, m_ui);
    // The tree is reloaded only when the core reports success.
    if (folders.NewRoot(dialog.Name().toStdString())) ReloadTree();
}

void CMgrCardView::NewChildFolder() {
    ContactFolders folders(m_ctx, m_ui);
    BusyScope busy(m_busy);
    if (m_tree->FolderCount() == 0) {
        folders.NewChild(0, {});  // the core's refusal of an empty tree
        return;
    }
    CAddFolder dialog(QStringLiteral("添加目录"), {}, this);
    if (m_runDialog(dialog) != QDialog::Accepted) return;
    int id = 0;
    if (!folders.NewChild(CurrentFolder(), dialog.Name().toStdString(), &id)) return;
    ReloadTree();
    // Selects the new folder by the id NewChild returned, after the reload that made it visible.
    m_tree->SelectFolder(id);
}

void CMgrCardView::RenameFolder() {
    ContactFolders folders(m_ctx, m_ui);
    BusyScope busy(m_busy);
    const int id = CurrentFolder();
    if (id == 0) {
        folders.Rename(0, {});  // the core's refusal of a missing selection
        return;
    }
    CAddFolder dialog(QStringLiteral("修改目录"), m_tree->CurrentFolderName(), this);
    if (m_runDialog(dialog) != QDialog::Accepted) return;
    if (folders.Rename(id, dialog.Name().toStdString())) ReloadTree();
}

void CMgrCardView::DeleteFolder() {
    ContactFolders folders(m_ctx, m_ui);
    BusyScope busy(m_busy);
    // Deletes the current folder (0 when none is chosen); the tree is reloaded only on success.
    if (folders.Delete(CurrentFolder())) ReloadTree();
}

// ---------------------------------------------------------------- contacts

void CMgrCardView::AddContact() {
    BusyScope busy(m_busy);
    const int folder = CurrentFolder();
    if (folder == 0) {
        ContactEditor(m_ctx, m_ui).Add(0, {});  // the core's refusal of a missing folder
        return;
    }
    CAddCardDialog dialog(m_ctx, m_ui, CAddCardDialog::kAdd, folder, {}, this);
    if (m_runDialog(dialog) == QDialog::Accepted) Refill();
}

void CMgrCardView::ImportContacts() {
    BusyScope busy(m_busy);
    const int folder = CurrentFolder();
    if (folder == 0) {
        m_ui.MessageBox("请选择需要导入名片的目录!", "提示", MsgIcon::Information);
        return;
    }
    CImportCardDialog dialog(m_ctx, m_ui, folder, m_tree->CurrentFolderName(), this);
    // Lets tests set up the dialog, e.g. its file chooser or progress hook, before it runs.
    if (m_importSetup) m_importSetup(dialog);
    if (m_runDialog(dialog) == QDialog::Accepted) Refill();
}

void CMgrCardView::ModifyContact() {
    BusyScope busy(m_busy);
    const ContactSelection sel = Selection();
    if (sel.numbers.empty()) {
        ContactEditor(m_ctx, m_ui).Modify({}, {});  // the core's refusal of a missing selection
        return;
    }
    // Only the topmost selected contact is edited. In modify mode the dialog gets folder 0 and the
    // contact's number.
    CAddCardDialog dialog(m_ctx, m_ui, CAddCardDialog::kModify, 0, sel.numbers.front(), this);
    if (m_runDialog(dialog) == QDialog::Accepted) Refill();
}

void CMgrCardView::DeleteContacts() {
    BusyScope busy(m_busy);
    ContactOperations ops(m_ctx, m_ui);
    ops.Delete(CurrentFolder(), Selection());
    // Whatever happened, the list shows what is stored.
    Refill();
}

void CMgrCardView::CopyNumbers() {
    ContactOperations ops(m_ctx, m_ui);
    std::string text;
    // The system clipboard is set only when the core produced the text.
    if (ops.CopyNumbers(Selection(), text)) QApplication::clipboard()->setText(QString::fromStdString(text));
}

void CMgrCardView::CopyContacts() {
    BusyScope busy(m_busy);
    WaitCursor wait;
    ContactOperations(m_ctx, m_ui).Copy(CurrentFolder(), Selection());
}

void CMgrCardView::CutContacts() {
    BusyScope busy(m_busy);
    WaitCursor wait;
    ContactOperations(m_ctx, m_ui).Cut(CurrentFolder(), Selection());
}

void CMgrCardView::PasteContacts() {
    // An empty contact clipboard makes paste do nothing, with no message.
    if (m_ctx.contactClipboard.Empty()) return;
    BusyScope busy(m_busy);
    {
        WaitCursor wait;
        ContactOperations(m_ctx, m_ui).Paste(CurrentFolder());
    }
    // The list is refilled after the wait cursor's scope has ended.
    Refill();
}

void CMgrCardView::EditColumns() {
    CCusColDialog dialog(m_ctx, m_ui, this);
    m_runDialog(dialog);
    // Columns may have been added or deleted even when the manager was cancelled.
    Refill();
}

void CMgrCardView::SendToSelected() {
    std::vector<std::string> numbers;
    {
        WaitCursor wait;
        // If the core refuses the selection, nothing changes and the send page is not shown.
        if (!ContactOperations(m_ctx, m_ui).NumbersToSend(CurrentFolder(), Selection(), numbers)) return;
    }
    std::vector<std::string>& pending = m_frame.PendingRecipients();
    // The numbers join the frame's pending recipients, which are then sorted and deduplicated;
    // e.g. pending {"139", "137"} plus {"137"} becomes {"137", "139"}. Then the send layout is
    // shown.
    pending.insert(pending.end(), numbers.begin(), numbers.end());
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    m_frame.ShowSendLayout();
}

void CMgrCardView::ExportFolderContacts() {
    ContactExport exporter(m_ctx, m_ui);
    const int folder = CurrentFolder();
    // The folder is checked before a file name is asked for, and the folder's sheet name is
    // offered as the default name.
    if (!exporter.CheckFolder(folder)) return;
    const QString path = AskExportFileName(this, QString::fromStdString(exporter.FolderSheetName(folder)));
    if (path.isEmpty()) return;
    // The exporter is given the progress object that RunExportWithProgress supplies.
    RunExportWithProgress(this, QStringLiteral("正在导出名片资料....."), [&](const ExportProgress& progress) {
        return exporter.ExportFolder(folder, path.toStdString(), progress);
    });
}

void CMgrCardView::ExportAllFolders() {
    // Unlike the folder export, no folder check is made here: the file name is asked for first.
    const QString path = AskExportFileName(this, QStringLiteral("名片资料"));
    if (path.isEmpty()) return;
    ContactExport exporter(m_ctx, m_ui);
    RunExportWithProgress(this, QStringLiteral("正在导出名片资料....."), [&](const ExportProgress& progress) {
        return exporter.ExportAll(path.toStdString(), progress);
    });
}

}  // namespace dovl
