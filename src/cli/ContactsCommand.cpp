// dovl-cli contacts: folders, list, add and delete on the account's local database, through
// the same core operations and messages as the address-book view and the contact dialog.
#include "ContactsCommand.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "addressbook/AddressBookSql.h"
#include "addressbook/ContactEditor.h"
#include "addressbook/ContactExport.h"
#include "addressbook/ContactFolders.h"
#include "addressbook/ContactList.h"
#include "addressbook/ContactOperations.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

namespace dovl::cli {
namespace {

// ContactsUi::Question compares each asked text with this string exactly; only a question with
// this very text is answered from --everywhere, and any other wording goes to the wrapped console
// port.
constexpr const char* kFollowUpQuestion = "选择的名片已从当前目录删除，您是否需要删除其他目录对该名片的引用？";

// Printed to stderr when parsing fails, when a subcommand gets the wrong number of arguments, or
// when the subcommand is unknown; the exit code is then kExitUsage.
void ContactsUsage() {
    std::cerr <<
        "usage: dovl-cli [--data-dir DIR] [--yes] contacts --account A [--white-list] SUBCOMMAND\n"
        "\n"
        "  folders [--new NAME [--parent F]]        the folder tree (number and name); --new adds a\n"
        "                                           root folder, or a child of F\n"
        "  list [--folder F] [--search TEXT [--column COL]] [--all]\n"
        "                                           a folder's contacts (500, --all for every one),\n"
        "                                           or a search over the whole address book\n"
        "  add --folder F --name N --number M [--salutation S] [--sex 未知|男|女]\n"
        "      [--birthday YYYY-MM-DD] [--status WORD] [--remark R] [--field COLUMN=VALUE]...\n"
        "  delete NUMBER [--folder F] [--everywhere]\n"
        "                                           removes the contact from F (default: its own\n"
        "                                           folder); needs --yes; --everywhere also removes\n"
        "                                           it from the other folders that list it\n"
        "  export FILE [--folder F]                 the contacts of F (with the custom columns), or\n"
        "                                           every contact with its folder, to FILE (.xlsx,\n"
        "                                           .xls or .csv by its extension); an existing FILE\n"
        "                                           is kept as FILE.old\n"
        "\n"
        "F is a folder name, or a path of names from a root (\"客户/北京\").\n"
        "--white-list: the account is a white-list account (its status words apply).\n";
}

// options keeps one value per valued option, the last one given; fields keeps every --field pair
// in command-line order, duplicates included; flags only ever holds true, so callers test presence
// with count.
struct ContactsArgs {
    std::map<std::string, std::string> options;
    std::vector<std::pair<std::string, std::string>> fields;
    std::map<std::string, bool> flags;
    std::vector<std::string> positional;  // "contacts", subcommand, arguments
};

// Walks argv from index 1, so global options such as --data-dir are consumed here too instead of
// landing in positional. A valued option always takes the next argument, even one that starts with
// "--".
bool ParseContacts(int argc, char** argv, ContactsArgs& a) {
    static const char* kValued[] = {"--data-dir", "--account", "--folder", "--search", "--column", "--name", "--number",
                                    "--salutation", "--sex", "--birthday", "--status", "--remark", "--field", "--new", "--parent"};
    static const char* kFlags[] = {"--yes", "--verbose", "--all", "--white-list", "--everywhere"};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool valued = false, flag = false;
        for (const char* v : kValued) valued = valued || arg == v;
        for (const char* f : kFlags) flag = flag || arg == f;
        if (valued) {
            // A valued option as the last argument, as in "contacts list --folder", fails the
            // whole parse and the caller prints the usage.
            if (i + 1 >= argc) return false;
            std::string value = argv[++i];
            if (arg == "--field") {
                size_t eq = value.find('=');
                // The column is the text before the first '=' and must not be empty: "COL=a=b"
                // gives column COL and value "a=b", "=x" and "x" are refused, and "x=" gives an
                // empty value.
                if (eq == std::string::npos || eq == 0) return false;
                a.fields.emplace_back(value.substr(0, eq), value.substr(eq + 1));
            } else {
                a.options[arg] = value;
            }
        } else if (flag) {
            a.flags[arg] = true;
        } else if (arg.rfind("--", 0) == 0) {
            std::cerr << "unknown option " << arg << "\n";
            return false;
        } else {
            a.positional.push_back(arg);
        }
    }
    // The first positional must be "contacts" with a subcommand after it, so a stray positional
    // before "contacts" fails the parse.
    return a.positional.size() >= 2 && a.positional[0] == "contacts";
}

// Absent options read as an empty string; callers that must tell absent from empty test
// options.count first.
std::string Opt(const ContactsArgs& a, const std::string& name) {
    auto it = a.options.find(name);
    return it == a.options.end() ? std::string() : it->second;
}

// Answers the delete confirmation from --yes and the follow-up about other folders from
// --everywhere.
class ContactsUi : public ConsoleUiPort {
public:
    ContactsUi(ConsoleUiPort& base, bool yes, bool everywhere) : ConsoleUiPort(yes, false), m_base(base), m_everywhere(everywhere) {}
    void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) override { m_base.MessageBox(text, caption, icon); }
    // The follow-up is noted on stderr together with the answer taken from --everywhere, so the
    // run's output shows whether the other folders' references were removed; every other question
    // is answered by m_base.
    bool Question(const std::string& text, const std::string& caption, MsgIcon icon) override {
        if (text != kFollowUpQuestion) return m_base.Question(text, caption, icon);
        std::cerr << caption << ": " << text << (m_everywhere ? " [--everywhere: OK]" : " [kept; pass --everywhere to remove]") << "\n";
        return m_everywhere;
    }

private:
    // A reference, not a copy: the console port must outlive this object, which holds here because
    // both live for the whole RunContacts call.
    ConsoleUiPort& m_base;
    bool m_everywhere;
};

// A folder by name or by a path of names from a root. 0 with a message when none or several.
int ResolveFolder(ContactFolders& folders, const std::string& path) {
    // Every folder is loaded flat, with its parent id, so both the name lookup and the path lookup
    // below work on one list.
    std::vector<ContactFolder> all;
    if (!folders.LoadAll(all)) {
        std::cerr << kDbFailedText << "\n";
        return 0;
    }
    std::vector<std::string> parts;
    // Splits on '/' and passes each part through TrimText; "客户/北京" gives two parts, a text without
    // '/' gives one, and "a//b" gives an empty middle part.
    for (size_t pos = 0;;) {
        size_t slash = path.find('/', pos);
        parts.push_back(TrimText(path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos)));
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    std::vector<int> found;
    // A bare name is matched at any depth and every match is kept, so two folders with the same
    // name are reported as ambiguous instead of one being picked.
    if (parts.size() == 1) {
        for (const ContactFolder& f : all)
            if (f.name == parts[0]) found.push_back(f.id);
    } else {
        // A path is walked from the roots, which have parent 0: each part must name a child of the
        // folder found for the previous part, and a missing step ends the walk with 0. Among
        // same-named siblings the one loaded last wins, as next is overwritten.
        int parent = 0;
        for (const std::string& p : parts) {
            int next = 0;
            for (const ContactFolder& f : all)
                if (f.parent == parent && f.name == p) next = f.id;
            parent = next;
            if (!parent) break;
        }
        if (parent) found.push_back(parent);
    }
    // The id is returned only for exactly one match; the message tells an unknown name from an
    // ambiguous one and suggests a path for the latter.
    if (found.size() == 1) return found[0];
    if (found.empty()) std::cerr << "目录[" << path << "]不存在\n";
    else std::cerr << "有多个目录名为[" << path << "]，请给出路径，例如 根目录/" << path << "\n";
    return 0;
}

// Depth first: each folder prints as id, a tab, two spaces per level and its name, before its
// children; a grandchild of a root is indented four spaces.
void PrintTree(const std::vector<ContactFolder>& items, int depth) {
    for (const ContactFolder& f : items) {
        std::cout << f.id << "\t" << std::string(static_cast<size_t>(depth) * 2, ' ') << f.name << "\n";
        PrintTree(f.children, depth + 1);
    }
}

int List(AppContext& ctx, UiPort& ui, ContactFolders& folders, const ContactsArgs& a) {
    ContactList list(ctx, ui);
    const std::string search = Opt(a, "--search");
    // The presence of --search, even with an empty text, selects a search over the whole address
    // book and --folder is then ignored; the column defaults to 姓名.
    if (a.options.count("--search")) {
        const std::string column = a.options.count("--column") ? Opt(a, "--column") : "姓名";
        if (!list.Search(column, search)) return kExitRefused;
    } else {
        int folder = 0;
        if (a.options.count("--folder")) {
            folder = ResolveFolder(folders, Opt(a, "--folder"));
            if (!folder) return kExitRefused;
        } else {
            // Without --folder the first root of the loaded tree is listed; an empty tree and a
            // failed load both give the notice to add a root folder first.
            std::vector<ContactFolder> roots;
            if (!folders.LoadTree(roots) || roots.empty()) {
                ui.MessageBox("请先添加根目录!", kNoticeCaption, MsgIcon::Information);
                return kExitRefused;
            }
            folder = roots.front().id;
        }
        // Fill loads the folder's first page; with --all, NextPage is called once more. A failure
        // of either is reported with the database message.
        if (!list.Fill(folder) || (a.flags.count("--all") && !list.NextPage())) {
            ui.MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
            return kExitRefused;
        }
    }
    std::cout << "序号";
    for (const std::string& c : list.Columns()) std::cout << "\t" << c;
    // Search results gain a folder-name column, because their rows can come from any folder.
    if (list.IsSearchResult()) std::cout << "\t所属目录";
    std::cout << "\n";
    // Caches folder names by id so FolderName is asked once per distinct folder, not once per row.
    std::map<int, std::string> names;
    for (const ContactRow& r : list.Rows()) {
        std::cout << r.serial;
        for (const std::string& f : r.fields) std::cout << "\t" << f;
        if (list.IsSearchResult()) {
            if (!names.count(r.folder)) names[r.folder] = folders.FolderName(r.folder);
            std::cout << "\t" << names[r.folder];
        }
        std::cout << "\n";
    }
    if (!list.SearchFolders().empty()) {
        std::cout << "所在目录：";
        for (size_t i = 0; i < list.SearchFolders().size(); ++i) std::cout << (i ? "，" : "") << list.SearchFolders()[i].name;
        std::cout << "\n";
    }
    std::cout << list.CounterText() << "\n";
    // The hint goes to stderr so stdout keeps only the table; it shows when a folder listing holds
    // fewer rows than Total reports.
    if (!list.IsSearchResult() && static_cast<int>(list.Rows().size()) < list.Total())
        std::cerr << "已列出 " << list.Rows().size() << " 条，--all 列出全部\n";
    return kExitOk;
}

int Add(AppContext& ctx, UiPort& ui, ContactFolders& folders, const ContactsArgs& a) {
    // Without --folder, folder stays 0 and is passed to ContactEditor::Add unchanged; an
    // unresolvable --folder stops before any contact data is built.
    int folder = 0;
    if (a.options.count("--folder")) {
        folder = ResolveFolder(folders, Opt(a, "--folder"));
        if (!folder) return kExitRefused;
    }
    // Each field is copied as given, with absent options as empty strings; the custom --field
    // pairs keep their order and duplicates.
    ContactInput in;
    in.name = Opt(a, "--name");
    in.salutation = Opt(a, "--salutation");
    in.number = Opt(a, "--number");
    in.sex = Opt(a, "--sex");
    in.status = Opt(a, "--status");
    in.birthday = Opt(a, "--birthday");
    in.remark = Opt(a, "--remark");
    in.custom = a.fields;
    ContactEditor editor(ctx, ui);
    if (!editor.Add(folder, in)) return kExitRefused;
    // in.number holds the raw option text, so the echo goes through TrimText.
    std::cout << "名片已添加 " << TrimText(in.number) << "\n";
    return kExitOk;
}

int Delete(AppContext& ctx, UiPort& ui, ContactFolders& folders, const ContactsArgs& a) {
    // Exactly "contacts delete NUMBER": a missing number or extra positional arguments give the
    // usage.
    if (a.positional.size() != 3) {
        ContactsUsage();
        return kExitUsage;
    }
    const std::string number = TrimText(a.positional[2]);
    int folder = 0;
    if (a.options.count("--folder")) {
        folder = ResolveFolder(folders, Opt(a, "--folder"));
        if (!folder) return kExitRefused;
    } else {
        // Without --folder, the folder comes from 组别 of the first 用户表 row with this number; no
        // row, or a failed query, leaves folder at 0 and ends in the notice below.
        CADORecordset rs(ctx.db);
        if (rs.Open("SELECT 组别 FROM 用户表 WHERE 手机号码 = ?", {number}) && !rs.IsEOF()) rs.GetFieldValue(0, folder);
    }
    // The number must be listed in the folder, as a selected row of its list would be.
    CADORecordset listed(ctx.db);
    // The kInFolder fragment takes the folder id twice, hence the three bound values. The same
    // notice covers a zero folder, a failed query and a number not listed in that folder.
    if (!folder ||
        !listed.Open(std::string("SELECT 手机号码 FROM 用户表 WHERE 手机号码 = ? AND ") + kInFolder, {number, folder, folder}) ||
        listed.IsEOF()) {
        ui.MessageBox("请选择要移除的名片!", kNoticeCaption, MsgIcon::Information);
        return kExitRefused;
    }
    ContactOperations ops(ctx, ui);
    if (!ops.Delete(folder, ContactSelection{{number}, false, false})) return kExitRefused;
    std::cout << "名片已从目录[" << folders.FolderName(folder) << "]删除 " << number << "\n";
    return kExitOk;
}

// export FILE [--folder F]: the folder export, or all contacts without --folder.
int Export(AppContext& ctx, UiPort& ui, ContactFolders& folders, const ContactsArgs& a) {
    // RunContacts dispatches here only with exactly three positionals, so positional[2] is the
    // FILE argument.
    const std::string& path = a.positional[2];
    ContactExport exporter(ctx, ui);
    // Without --folder every contact is exported; with it, the folder must resolve and pass
    // CheckFolder before ExportFolder runs.
    if (!a.options.count("--folder")) return exporter.ExportAll(path) ? kExitOk : kExitRefused;
    const int folder = ResolveFolder(folders, Opt(a, "--folder"));
    if (!folder || !exporter.CheckFolder(folder)) return kExitRefused;
    return exporter.ExportFolder(folder, path) ? kExitOk : kExitRefused;
}

}  // namespace

// Order matters: the options are parsed, the account's database is opened, the session user type
// is set, and only then are the UI wrapper and the folder store built and the subcommand run.
int RunContacts(AppContext& ctx, ConsoleUiPort& console, int argc, char** argv) {
    ContactsArgs a;
    if (!ParseContacts(argc, argv, a)) {
        ContactsUsage();
        return kExitUsage;
    }
    std::string fileName;
    // A missing --account reaches AccountDatabaseFileName as an empty string.
    if (!AccountDatabaseFileName(Opt(a, "--account"), fileName)) {
        std::cerr << "give --account with a valid account\n";
        return kExitUsage;
    }
    // The database is opened with the plain console port, as the ContactsUi wrapper is built only
    // afterwards.
    if (!ctx.OpenAppDatabase(fileName, console)) return kExitRefused;
    // Set before any subcommand runs, so every operation below sees the white-list user type.
    if (a.flags.count("--white-list")) ctx.session.UserType = kWhiteListUserType;
    ContactsUi ui(console, a.flags.count("--yes") > 0, a.flags.count("--everywhere") > 0);
    ContactFolders folders(ctx, ui);
    const std::string& sub = a.positional[1];
    // With --new, the folder is made first and the tree printed afterwards, so the new folder
    // shows in the listing; a --parent that does not resolve stops before anything is made.
    if (sub == "folders" && a.positional.size() == 2) {
        if (a.options.count("--new")) {
            int parent = 0, id = 0;
            if (a.options.count("--parent") && !(parent = ResolveFolder(folders, Opt(a, "--parent")))) return kExitRefused;
            bool made = parent ? folders.NewChild(parent, Opt(a, "--new"), &id) : folders.NewRoot(Opt(a, "--new"), &id);
            if (!made) return kExitRefused;
        }
        std::vector<ContactFolder> roots;
        if (!folders.LoadTree(roots)) {
            ui.MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
            return kExitRefused;
        }
        PrintTree(roots, 0);
        return kExitOk;
    }
    if (sub == "list" && a.positional.size() == 2) return List(ctx, ui, folders, a);
    if (sub == "add" && a.positional.size() == 2) return Add(ctx, ui, folders, a);
    // delete checks its own argument count, so it is dispatched for any number of positionals.
    if (sub == "delete") return Delete(ctx, ui, folders, a);
    if (sub == "export" && a.positional.size() == 3) return Export(ctx, ui, folders, a);
    // An unknown subcommand, or a known one with the wrong number of positionals, ends here.
    ContactsUsage();
    return kExitUsage;
}

}  // namespace dovl::cli
