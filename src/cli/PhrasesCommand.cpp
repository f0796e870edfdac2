// dovl-cli phrases: lists, adds and imports phrases through the same core operations and
// messages as the phrase page.
#include "PhrasesCommand.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "productivity/Phrases.h"
#include "store/Schema.h"

namespace dovl::cli {
namespace {

void PhrasesUsage() {
    std::cerr <<
        "usage: dovl-cli [--data-dir DIR] phrases --account A SUBCOMMAND\n"
        "\n"
        "  list [--folder F]                the phrase folders (number and name), or the phrases\n"
        "                                   of F (序号 and 内容)\n"
        "  add --folder F TEXT              adds TEXT as a phrase of F\n"
        "  add --new-folder NAME [--parent F]\n"
        "                                   adds a root folder, or a child of F\n"
        "  import FILE --folder F           the first column of the first sheet of an .xls or\n"
        "                                   .xlsx file (after its header row) into F\n"
        "\n"
        "F is a folder number, a folder name, or a path of names from a root (\"问候/节日\").\n";
}

// options keeps the last value of each valued option; there are no flags, so any other "--"
// argument is refused by ParsePhrases.
struct PhrasesArgs {
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;  // "phrases", subcommand, arguments
};

bool ParsePhrases(int argc, char** argv, PhrasesArgs& a) {
    static const char* kValued[] = {"--data-dir", "--account", "--folder", "--new-folder", "--parent"};
    for (int i = 1; i < argc; ++i) {
        // ScanOption gets the valued-option list and the options map; MissingValue fails the
        // parse, and any result other than Other moves on to the next argument, leaving only Other
        // to be treated here as an unknown option or a positional.
        const OptionScan scan = ScanOption(argc, argv, i, kValued, a.options);
        if (scan == OptionScan::MissingValue) return false;
        if (scan != OptionScan::Other) continue;
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0) {
            std::cerr << "unknown option " << arg << "\n";
            return false;
        } else {
            a.positional.push_back(arg);
        }
    }
    // Needs "phrases" as the first positional and a subcommand after it, which RunPhrases relies
    // on when it reads positional[1].
    return a.positional.size() >= 2 && a.positional[0] == "phrases";
}

// A folder by number, by name or by a path of names from a root. 0 with a message when none
// or several match.
int ResolveFolder(Phrases& phrases, const std::string& path) {
    std::vector<PhraseFolder> all;
    if (!phrases.LoadAll(all)) {
        std::cerr << kDbFailedText << "\n";
        return 0;
    }
    // An all-digit text is tried as a folder id first; if some folder has that id it wins over a
    // folder of the same name, and if none has, "12" is looked up as a name below.
    if (!path.empty() && path.find_first_not_of("0123456789") == std::string::npos) {
        for (const PhraseFolder& f : all)
            if (std::to_string(f.id) == path) return f.id;
    }
    std::vector<std::string> parts;
    // Each '/'-separated part goes through TrimText, and a text without '/' is a single part.
    for (std::size_t pos = 0;;) {
        const std::size_t slash = path.find('/', pos);
        parts.push_back(TrimText(path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos)));
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    std::vector<int> found;
    // A single name matches at any depth and all matches are kept so duplicates are reported; a
    // path is walked from the roots (parent 0), the last matching sibling winning at each step.
    if (parts.size() == 1) {
        for (const PhraseFolder& f : all)
            if (f.name == parts[0]) found.push_back(f.id);
    } else {
        int parent = 0;
        for (const std::string& p : parts) {
            int next = 0;
            for (const PhraseFolder& f : all)
                if (f.parent == parent && f.name == p) next = f.id;
            parent = next;
            if (!parent) break;
        }
        if (parent) found.push_back(parent);
    }
    // The message for several matches also suggests giving a folder number.
    if (found.size() == 1) return found[0];
    if (found.empty()) std::cerr << "目录[" << path << "]不存在\n";
    else std::cerr << "有多个目录名为[" << path << "]，请给出目录编号或路径，例如 根目录/" << path << "\n";
    return 0;
}

// Prints each folder depth first as id, tab, two spaces per level and name, before its children.
void PrintTree(const std::vector<PhraseFolder>& items, int depth) {
    for (const PhraseFolder& f : items) {
        std::cout << f.id << "\t" << std::string(static_cast<std::size_t>(depth) * 2, ' ') << f.name << "\n";
        PrintTree(f.children, depth + 1);
    }
}

// Absent options read as an empty string; presence is tested with options.count.
std::string Opt(const PhrasesArgs& a, const std::string& name) {
    auto it = a.options.find(name);
    return it == a.options.end() ? std::string() : it->second;
}

}  // namespace

int RunPhrases(AppContext& ctx, ConsoleUiPort& ui, int argc, char** argv) {
    PhrasesArgs a;
    if (!ParsePhrases(argc, argv, a)) {
        PhrasesUsage();
        return kExitUsage;
    }
    std::string fileName;
    if (!AccountDatabaseFileName(Opt(a, "--account"), fileName)) {
        std::cerr << "give --account with a valid account\n";
        return kExitUsage;
    }
    // There is no white-list setting here; the database is opened with the console port itself.
    if (!ctx.OpenAppDatabase(fileName, ui)) return kExitRefused;
    Phrases phrases(ctx, ui);
    const std::string& sub = a.positional[1];
    // ParsePhrases guarantees two positionals, so this never wraps below zero; it counts the
    // arguments after the subcommand.
    const std::size_t args = a.positional.size() - 2;

    if (sub == "list" && args == 0) {
        if (a.options.count("--folder")) {
            // An unresolved folder has already printed its message and exits before any phrase is
            // loaded.
            const int folder = ResolveFolder(phrases, Opt(a, "--folder"));
            std::vector<Phrase> list;
            if (!folder) return kExitRefused;
            if (!phrases.LoadPhrases(folder, list)) {
                ui.MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
                return kExitRefused;
            }
            std::cout << "序号\t内容\n";
            int seq = 0;
            // 序号 is a running count from 1 in load order, not a stored phrase id.
            for (const Phrase& p : list) std::cout << ++seq << "\t" << p.text << "\n";
            return kExitOk;
        }
        std::vector<PhraseFolder> roots;
        if (!phrases.LoadTree(roots)) {
            ui.MessageBox(kDbFailedText, kNoticeCaption, MsgIcon::Information);
            return kExitRefused;
        }
        PrintTree(roots, 0);
        return kExitOk;
    }
    // Checked before the phrase form, so "add --new-folder N" makes a folder even if --folder is
    // also given; the new id and the trimmed name are printed.
    if (sub == "add" && a.options.count("--new-folder") && args == 0) {
        int parent = 0, id = 0;
        if (a.options.count("--parent") && !(parent = ResolveFolder(phrases, Opt(a, "--parent")))) return kExitRefused;
        const bool made = parent ? phrases.NewChild(parent, Opt(a, "--new-folder"), &id)
                                 : phrases.NewRoot(Opt(a, "--new-folder"), &id);
        if (!made) return kExitRefused;
        std::cout << id << "\t" << TrimText(Opt(a, "--new-folder")) << "\n";
        return kExitOk;
    }
    if (sub == "add" && a.options.count("--folder") && args == 1) {
        const int folder = ResolveFolder(phrases, Opt(a, "--folder"));
        if (!folder) return kExitRefused;
        // The TEXT positional goes to AddPhrase exactly as typed; nothing is printed on success.
        return phrases.AddPhrase(folder, a.positional[2]) ? kExitOk : kExitRefused;
    }
    if (sub == "import" && a.options.count("--folder") && args == 1) {
        const int folder = ResolveFolder(phrases, Opt(a, "--folder"));
        if (!folder) return kExitRefused;
        PhraseImportResult r;
        if (!phrases.Import(folder, a.positional[2], r)) return kExitRefused;
        // The failed count is printed only when non-zero.
        std::cout << "导入短语数[" << r.imported << "],空行数[" << r.empty << "]";
        if (r.failed) std::cout << ",失败数[" << r.failed << "]";
        std::cout << "\n";
        return kExitOk;
    }
    PhrasesUsage();
    return kExitUsage;
}

}  // namespace dovl::cli
